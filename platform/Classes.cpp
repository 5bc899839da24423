#include "Classes.h"

void TPersistent::Assign(const TPersistent* Source) {
  const std::string from = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError(FormatMessage(PlatformMessages::CannotAssign, from, ClassName()));
}

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(FormatMessage(PlatformMessages::ListIndexError, Index));
}

TObject* TList::Items(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

int TList::Add(TObject* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, TObject* Item) {
  if (Index != Count()) CheckIndex(Index);
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
}

int TList::IndexOf(const TObject* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == Item) return static_cast<int>(i);
  return -1;
}
