/*
 * Implements an index-checked object list and the two-way links by which components learn of each
 * other's destruction. A link is stored in the FFreeNotifies of both ends, so whichever goes first
 * can find the other and take itself out of its list.
 */
#include "Classes.h"

#include <algorithm>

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
  // Index equal to Count appends, which CheckIndex would refuse: with 3 items, Insert takes 0..3
  // but Delete only 0..2.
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

TComponent::~TComponent() {
  const std::vector<TComponent*> told = std::move(FFreeNotifies);
  FFreeNotifies.clear();
  for (TComponent* c : told) {
    auto& theirs = c->FFreeNotifies;
    // Unlinked before the call, so c holds no link to this object while it reacts. Derived parts
    // are already destroyed here; Notification may use the pointer only as a TComponent.
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    c->Notification(this, opRemove);
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  auto add = [](std::vector<TComponent*>& List, TComponent* C) {
    // Linking twice, or from both sides, still leaves one entry and so one Notification.
    if (std::find(List.begin(), List.end(), C) == List.end()) List.push_back(C);
  };
  add(FFreeNotifies, AComponent);
  add(AComponent->FFreeNotifies, this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  auto drop = [](std::vector<TComponent*>& List, TComponent* C) {
    List.erase(std::remove(List.begin(), List.end(), C), List.end());
  };
  drop(FFreeNotifies, AComponent);
  drop(AComponent->FFreeNotifies, this);
}
