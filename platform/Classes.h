// Persistent and component bases of settings objects and controls.
#pragma once

#include <string>
#include <vector>

#include "SysBase.h"

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// An object whose settings can be copied from another of its kind.
class TPersistent : public TObject {
 public:
  // Fails with "Cannot assign a <source class> to a <own class>" unless a
  // derived class accepts the source.
  virtual void Assign(const TPersistent* Source);
};

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner = nullptr) : FOwner(AOwner) {}
  // Tells every component that asked for it (FreeNotification) that this one
  // goes, with Notification(this, opRemove).
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }

  // AComponent is told when this component is destroyed, and this one when
  // AComponent is; a link between them can thus never dangle.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  virtual void Notification(TComponent* AComponent, TOperation Operation) {
    (void)AComponent, (void)Operation;
  }

 private:
  TComponent* FOwner;
  std::string FName;
  std::vector<TComponent*> FFreeNotifies;
};

// An ordered list of object references. It does not own its items; a
// derived list that owns them frees them in its Clear.
class TList : public TObject {
 public:
  ~TList() override = default;
  int Count() const { return static_cast<int>(FItems.size()); }
  // Fails with "List index out of bounds (%d)" outside 0..Count-1.
  TObject* Items(int Index) const;
  int Add(TObject* Item);
  void Insert(int Index, TObject* Item);
  // Removes the item at Index (not freeing it).
  void Delete(int Index);
  int IndexOf(const TObject* Item) const;
  virtual void Clear() { FItems.clear(); }

 protected:
  void CheckIndex(int Index) const;
  std::vector<TObject*> FItems;
};
