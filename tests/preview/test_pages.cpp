/*
 * Checks a list of preview pages and the pages in it: sizes, orientation, numbering, stale flags,
 * change events, ownership of drawing objects and copying from one list to another. Lengths are
 * compared in hundredths of a millimetre, so the expected values are whole numbers. Page numbers
 * start at 1, object indexes on a page at 0. The counting drawing object has one static counter
 * for the whole process, so a test that adds such objects must also see them freed, or the counts
 * expected by a later test are off.
 */
#include <gtest/gtest.h>

#include "PvRtfFuncs.h"
#include "PvTypes.h"

namespace {

// A drawing object for the page's bookkeeping: counts its instances.
class TCountedObject : public TPvCustomBaseObject {
 public:
  // Shared with the derived class, whose construction and destruction run the constructor and
  // destructor below. It returns to zero when the pages holding the objects free them.
  static inline int Alive = 0;
  int Value = 0;
  TCountedObject() { ++Alive; }
  ~TCountedObject() override { --Alive; }
  void LoadFromStream(TStream&, Extended) override {}
  void SaveToStream(TStream&) override {}
  std::unique_ptr<TPvCustomBaseObject> NewInstance() const override {
    return std::make_unique<TCountedObject>();
  }
  void Assign(const TPersistent* Source) override {
    Value = dynamic_cast<const TCountedObject&>(*Source).Value;
  }
};
class TSpecialObject : public TCountedObject {
 public:
  // Without this override a copy made through NewInstance would come out as the base class and
  // lose its type.
  std::unique_ptr<TPvCustomBaseObject> NewInstance() const override {
    return std::make_unique<TSpecialObject>();
  }
};

struct Size {
  int32_t W, H;
};
Size Of(const TPvValueSize* S) {
  return {S->Width()->AsHundredthsMm(), S->Height()->AsHundredthsMm()};
}
bool operator==(const Size& A, const Size& B) {
  return A.W == B.W && A.H == B.H;
}
void PrintTo(const Size& S, std::ostream* Os) {
  *Os << S.W << " x " << S.H;
}

struct Events {
  int ListChanges = 0;
  std::vector<std::tuple<TPvPage*, int, TPvOrientation>> Turns;
  // The handlers hold a pointer to this struct, so it must stay in place while the list can fire
  // them.
  void Wire(TPvPageList& L) {
    L.OnChange = [this](TObject*) { ++ListChanges; };
    L.OnPageOrientationChanged = [this](TPvPage* P, int N, TPvOrientation O) {
      Turns.emplace_back(P, N, O);
    };
  }
};

TEST(PageList, NewListIsEmptyA4Portrait) {
  TPvPageList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Of(list.PageSize()), (Size{21000, 29700}));
  EXPECT_EQ(list.Orientation(), pvPortrait);
  EXPECT_EQ(list.CommonOrientation(), 0);
  ASSERT_NE(list.RtfInformation(), nullptr);
  EXPECT_EQ(list.RtfInformation()->Count(), 0);
}

TEST(PageList, AddPageFollowsTheDefaultSizeAndNumbers) {
  TPvPageList list;
  Events ev;
  ev.Wire(list);
  list.SetOrientation(pvLandscape);
  EXPECT_EQ(Of(list.PageSize()), (Size{29700, 21000}));
  TPvPage* p1 = list.AddPage();
  TPvPage* p2 = list.AddPage();
  EXPECT_EQ(Of(p2->PageSize()), (Size{29700, 21000}));
  EXPECT_EQ(p2->Orientation(), pvLandscape);
  EXPECT_EQ(p1->PageNum(), 1);
  EXPECT_EQ(p2->PageNum(), 2);
  EXPECT_EQ(p2->PageList(), &list);
  EXPECT_TRUE(p1->PictureStale());
  EXPECT_FALSE(p1->RtfPictureStale());
  EXPECT_TRUE(ev.Turns.empty());
  // Letter in landscape: every page follows, the list reports each change.
  ev.ListChanges = 0;
  // Letter is 21590 by 27940 upright; the list stays landscape, so the width becomes 27940.
  list.SetPaperSize(Letter);
  EXPECT_EQ(Of(list.PageSize()), (Size{27940, 21590}));
  EXPECT_EQ(Of(p1->PageSize()), (Size{27940, 21590}));
  EXPECT_EQ(ev.ListChanges, 2);  // height, then width
}

TEST(PageList, SameOrientationChangesNothing) {
  TPvPageList list;
  list.AddPage();
  // A new page starts out stale, so the flag is cleared first; otherwise the check below would
  // fail whatever the call does.
  list.Pages(1)->SetStale(false);
  list.SetOrientation(pvPortrait);
  EXPECT_FALSE(list.Pages(1)->PictureStale());
}

TEST(PageList, ATurnedPageReportsAndTheListTurnsItBack) {
  TPvPageList list;
  Events ev;
  ev.Wire(list);
  list.AddPage();
  TPvPage* page = list.AddPage();
  page->SetStale(false);
  page->SetOrientation(pvLandscape);
  EXPECT_EQ(Of(page->PageSize()), (Size{29700, 21000}));
  EXPECT_TRUE(page->PictureStale());
  ASSERT_EQ(ev.Turns.size(), 1u);
  EXPECT_EQ(ev.Turns[0], std::make_tuple(page, 2, pvLandscape));
  // One page upright and one turned gives 2; an empty list and pages that agree in portrait give
  // 0.
  EXPECT_EQ(list.CommonOrientation(), 2);
  page->SetOrientation(pvPortrait);  // back to the list's: swapped, no event
  EXPECT_EQ(Of(page->PageSize()), (Size{21000, 29700}));
  EXPECT_EQ(ev.Turns.size(), 1u);
  // Turned on its own, then the list turns twice: every page is portrait again.
  page->SetOrientation(pvLandscape);
  // Page 2 is already landscape here and must not be swapped again: a blind swap at both list
  // calls would leave it at 29700 x 21000 in the end.
  list.SetOrientation(pvLandscape);
  list.SetOrientation(pvPortrait);
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(list.Pages(n)->Orientation(), pvPortrait);
    EXPECT_EQ(Of(list.Pages(n)->PageSize()), (Size{21000, 29700}));
  }
  EXPECT_EQ(list.CommonOrientation(), 0);
}

TEST(PageList, DeleteRenumbersAndBadIndexesChangeNothing) {
  TPvPageList list;
  for (int i = 0; i < 3; ++i) list.AddPage();
  // Kept across the deletion to show that the page object itself survives and just its number
  // drops from 3 to 2.
  TPvPage* third = list.Pages(3);
  list.DeletePage(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Pages(2), third);
  EXPECT_EQ(third->PageNum(), 2);
  // Messages name the zero-based index, one less than the page number asked for: with two pages
  // left, 0 gives -1 and 3 gives 2.
  const struct {
    int N;
    const char* Message;
  } bad[] = {{0, "List index out of bounds (-1)"}, {3, "List index out of bounds (2)"}};
  for (const auto& b : bad) {
    try {
      list.Pages(b.N);
      FAIL();
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), b.Message);
    }
    EXPECT_THROW(list.DeletePage(b.N), EListError);
    EXPECT_EQ(list.Count(), 2);
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(Page, ClearFreesObjectsEmptiesPicturesKeepsFlags) {
  TPvPageList list;
  TPvPage* page = list.AddPage();
  page->AddObject(std::make_unique<TCountedObject>());
  page->AddObject(std::make_unique<TCountedObject>());
  EXPECT_EQ(TCountedObject::Alive, 2);
  EXPECT_THROW(page->Objects(2), EListError);
  EXPECT_THROW(page->DeleteObject(-1), EListError);
  page->DeleteObject(0);
  EXPECT_EQ(TCountedObject::Alive, 1);
  // Both flags get the opposite of a new page's values, so the checks can tell flags left alone
  // from flags reset.
  page->SetPictureStale(false);
  page->SetRtfPictureStale(true);
  page->Clear();
  EXPECT_EQ(page->ObjectCount(), 0);
  EXPECT_EQ(TCountedObject::Alive, 0);
  EXPECT_TRUE(page->PictureData()->Empty());
  EXPECT_FALSE(page->PictureStale());
  EXPECT_TRUE(page->RtfPictureStale());
}

TEST(PageList, AssignCopiesPagesWithClonedObjects) {
  TPvPageList source;
  for (int i = 0; i < 3; ++i) {
    TPvPage* p = source.AddPage();
    auto object = i == 1 ? std::make_unique<TSpecialObject>() : std::make_unique<TCountedObject>();
    object->Value = 10 + i;
    p->AddObject(std::move(object));
    p->SetShowHeader(i != 0);
    p->SetShowFooter(i != 2);
  }
  source.Pages(3)->PageSize()->Width()->SetAsHundredthsMm(12345);
  TPvPageList target;
  // Five old pages against three new ones: the copy has to drop two as well as fill the rest.
  for (int i = 0; i < 5; ++i) target.AddPage();
  for (int n = 1; n <= 5; ++n) target.Pages(n)->SetStale(false);
  target.Assign(&source);
  ASSERT_EQ(target.Count(), 3);
  // Three objects in the source plus three clones in the target.
  EXPECT_EQ(TCountedObject::Alive, 6);
  for (int n = 1; n <= 3; ++n) {
    TPvPage* p = target.Pages(n);
    EXPECT_EQ(p->PageNum(), n);
    EXPECT_EQ(p->PageList(), &target);
    ASSERT_EQ(p->ObjectCount(), 1);
    EXPECT_NE(p->Objects(0), source.Pages(n)->Objects(0));
    EXPECT_EQ(static_cast<TCountedObject*>(p->Objects(0))->Value, 9 + n);
    EXPECT_EQ(p->ShowHeader(), n != 1);
    EXPECT_EQ(p->ShowFooter(), n != 3);
    EXPECT_TRUE(p->PictureStale());
  }
  EXPECT_NE(dynamic_cast<TSpecialObject*>(target.Pages(2)->Objects(0)), nullptr);
  EXPECT_EQ(dynamic_cast<TSpecialObject*>(target.Pages(1)->Objects(0)), nullptr);
  EXPECT_EQ(target.Pages(3)->PageSize()->Width()->AsHundredthsMm(), 12345);
  source.Clear();
  target.Clear();
  EXPECT_EQ(TCountedObject::Alive, 0);
}

}  // namespace
