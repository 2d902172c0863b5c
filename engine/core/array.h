// GKArray: the engine's growable array of one trivially copyable element type.
// Elements are copied as raw bytes; storage grows in whole blocks and only Reset
// (or the destructor) gives it back. Misuse is refused through GKCheck and the
// operation does nothing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/core/format.h"

// Array flags.
constexpr uint32_t GK_ARRAY_OWNS_STORAGE = 1;
constexpr uint32_t GK_ARRAY_READ_ONLY = 2;
constexpr uint32_t GK_ARRAY_ZERO_FILL = 4;

template <typename T>
class GKArray {
  static_assert(std::is_trivially_copyable_v<T>, "GKArray copies its elements as raw bytes");

 public:
  // Called with created = true when Increment makes an element, with false
  // before an element is removed or dropped.
  using ElementHook = void (*)(T* element, bool created);
  // qsort convention.
  using CompareFunc = int (*)(const void* a, const void* b);

  explicit GKArray(int32_t blockSize = 5) { Init(blockSize); }

  // A copy has its own storage (see operator=).
  GKArray(const GKArray& other) {
    Init(other.blockSize_);
    *this = other;
  }

  // Takes the other's storage, elements, hook and compare function; the other is
  // left empty and hook-less, so the elements are dropped only once.
  GKArray(GKArray&& other) noexcept {
    Init(other.blockSize_);
    if (other.flags_ & GK_ARRAY_READ_ONLY)
      *this = other;
    else
      Take(other);
  }

  ~GKArray() {
    if (flags_ & GK_ARRAY_READ_ONLY) {
      if (flags_ & GK_ARRAY_OWNS_STORAGE) std::free(data_);
      return;
    }
    Reset();
  }

  int32_t GetSize() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetBlockSize() const { return blockSize_; }
  uint32_t GetFlags() const { return flags_; }
  T* GetData() { return data_; }
  const T* GetData() const { return data_; }

  void SetElementHook(ElementHook hook) { hook_ = hook; }
  ElementHook GetElementHook() const { return hook_; }
  void SetCompare(CompareFunc compare) { compare_ = compare; }
  CompareFunc GetCompare() const { return compare_; }

  // Callers keep 0 <= i < count; the check does not make a bad index valid.
  T& operator[](int32_t i) {
    GKCheck(i < 0 || i >= count_, "GKArray::operator[] - Index is invalid");
    return data_[i];
  }
  const T& operator[](int32_t i) const {
    GKCheck(i < 0 || i >= count_, "GKArray::operator[] - Index is invalid");
    return data_[i];
  }
  T& First() {
    GKCheck(count_ <= 0, "GKArray::First - Array is empty!");
    return data_[0];
  }
  T& Last() {
    GKCheck(count_ <= 0, "GKArray::Last - Array is empty!");
    return data_[count_ - 1];
  }
  const T& First() const { return const_cast<GKArray*>(this)->First(); }
  const T& Last() const { return const_cast<GKArray*>(this)->Last(); }

  // Returns whether the element was added.
  bool Append(const T& element) {
    if (GKCheck(ReadOnly(), "GKArray::Append - Array is read only")) return false;
    const T copy = element;  // element may live in our own storage
    if (!GrowByOne()) return false;
    std::memcpy(static_cast<void*>(&data_[count_ - 1]), &copy, sizeof(T));
    return true;
  }

  bool Insert(int32_t i, const T& element) {
    if (GKCheck(ReadOnly(), "GKArray::Insert - Array is read only")) return false;
    if (GKCheck(i < 0 || i > count_, "GKArray::Insert - Index out of range")) return false;
    const T copy = element;
    if (!GrowByOne()) return false;
    std::memmove(static_cast<void*>(&data_[i + 1]), &data_[i], sizeof(T) * static_cast<size_t>(count_ - 1 - i));
    std::memcpy(static_cast<void*>(&data_[i]), &copy, sizeof(T));
    return true;
  }

  void Remove(int32_t i) {
    if (GKCheck(ReadOnly(), "GKArray::Remove - Array is read only")) return;
    if (i < 0 || i >= count_) return;
    if (hook_) hook_(&data_[i], false);
    std::memmove(static_cast<void*>(&data_[i]), &data_[i + 1], sizeof(T) * static_cast<size_t>(count_ - 1 - i));
    if (flags_ & GK_ARRAY_ZERO_FILL) ZeroSlots(count_ - 1, 1);
    --count_;
  }

  // Adds one element (zeroed with zero-fill) and calls the hook on it; the
  // caller fills it through Last or operator[].
  bool Increment() {
    if (GKCheck(ReadOnly(), "GKArray::Increment - Array is read only")) return false;
    if (!GrowByOne()) return false;
    if (flags_ & GK_ARRAY_ZERO_FILL) ZeroSlots(count_ - 1, 1);
    if (hook_) hook_(&data_[count_ - 1], true);
    return true;
  }

  // Returns the new count.
  int32_t Decrement() {
    if (GKCheck(ReadOnly(), "GKArray::Decrement - Array is read only")) return count_;
    if (count_ > 0) {
      if (hook_) hook_(&data_[count_ - 1], false);
      if (flags_ & GK_ARRAY_ZERO_FILL) ZeroSlots(count_ - 1, 1);
      --count_;
    }
    return count_;
  }
  int32_t Pop() { return Decrement(); }

  void SetSize(int32_t n) {
    if (GKCheck(ReadOnly(), "GKArray::SetSize - Array is read only")) return;
    if (capacity_ < n && !Resize(n)) return;
    while (count_ < n)
      if (!Increment()) return;
    while (count_ > n && count_ > 0) Decrement();
  }

  void Reserve(int32_t n) {
    if (GKCheck(ReadOnly(), "GKArray::Reserve - Array is read only")) return;
    if (count_ < n) Resize(n);
  }

  // Storage for n elements, rounded up to whole blocks. A refusal changes
  // nothing; a failure (n < 1, no memory) resets the array.
  bool Resize(int32_t n) {
    if (GKCheck(ReadOnly(), "GKArray::Resize - Array is read only")) return false;
    if (GKCheck(data_ && !(flags_ & GK_ARRAY_OWNS_STORAGE), "GKArray::Resize - Don't own array, cannot realloc"))
      return false;
    if (GKCheck(blockSize_ <= 0, "GKArray::Resize - Block size is 0")) return false;
    if (n < 1) {
      Reset();
      return false;
    }
    const int64_t blocks = (static_cast<int64_t>(n) + blockSize_ - 1) / blockSize_;
    const int64_t newCapacity = blocks * blockSize_;
    void* storage = newCapacity > INT32_MAX
                        ? nullptr
                        : std::realloc(static_cast<void*>(data_), static_cast<size_t>(newCapacity) * sizeof(T));
    if (!storage) {
      Reset();
      return false;
    }
    data_ = static_cast<T*>(storage);
    const int32_t oldCapacity = capacity_;
    capacity_ = static_cast<int32_t>(newCapacity);
    if ((flags_ & GK_ARRAY_ZERO_FILL) && capacity_ > oldCapacity) ZeroSlots(oldCapacity, capacity_ - oldCapacity);
    flags_ |= GK_ARRAY_OWNS_STORAGE;
    return true;
  }

  // Drops every element (hook from the last to the first); the storage stays.
  void Clear() {
    if (GKCheck(ReadOnly(), "GKArray::Clear - Array is read only")) return;
    while (hook_ && count_ > 0) Decrement();
    if (flags_ & GK_ARRAY_ZERO_FILL) ZeroSlots(0, count_);
    count_ = 0;
  }

  // Clear, release owned storage, and clear the flags (zero-fill too). Block
  // size, hook and compare function stay.
  void Reset() {
    if (GKCheck(ReadOnly(), "GKArray::Reset - Array is read only")) return;
    Clear();
    if (flags_ & GK_ARRAY_OWNS_STORAGE) std::free(static_cast<void*>(data_));
    data_ = nullptr;
    capacity_ = 0;
    count_ = 0;
    flags_ = 0;
  }

  // Unstable (qsort).
  void Sort() {
    if (GKCheck(ReadOnly(), "GKArray::Sort - Array is read only")) return;
    if (GKCheck(!compare_, "GKArray::Sort - No compare function available")) return;
    if (count_ > 1) std::qsort(static_cast<void*>(data_), static_cast<size_t>(count_), sizeof(T), compare_);
  }

  // Byte-for-byte copy of the elements, with the hook and compare function.
  // Elements that own something (a hook releases it) must be handed over with
  // a move instead, or both arrays would drop them.
  GKArray& operator=(const GKArray& other) {
    if (GKCheck(ReadOnly(), "GKArray::operator= - Array is read only")) return *this;
    if (&other == this) return *this;
    Reset();
    Init(other.blockSize_);
    if (Resize(other.count_)) {
      count_ = other.count_;
      std::memcpy(static_cast<void*>(data_), other.data_, sizeof(T) * static_cast<size_t>(count_));
    }
    hook_ = other.hook_;
    compare_ = other.compare_;
    return *this;
  }

  // Drops our own elements, then takes the other's as the move constructor does.
  GKArray& operator=(GKArray&& other) noexcept {
    if (GKCheck(ReadOnly(), "GKArray::operator= - Array is read only")) return *this;
    if (&other == this) return *this;
    if (other.flags_ & GK_ARRAY_READ_ONLY) return *this = static_cast<const GKArray&>(other);
    Reset();
    Take(other);
    return *this;
  }

  // Test hooks: nothing in the engine makes an array read-only or lends it
  // storage; tests use these to reach the refusals.
  void SetReadOnly(bool on) {
    if (on)
      flags_ |= GK_ARRAY_READ_ONLY;
    else
      flags_ &= ~GK_ARRAY_READ_ONLY;
  }
  // Uses storage the array does not own and never releases: count elements in
  // use out of capacity slots. Drops the current contents first.
  void Attach(T* storage, int32_t count, int32_t capacity) {
    if (GKCheck(ReadOnly(), "GKArray::Attach - Array is read only")) return;
    Reset();
    data_ = storage;
    count_ = count;
    capacity_ = capacity;
    flags_ = 0;
  }

 private:
  void Init(int32_t blockSize) {
    flags_ = GK_ARRAY_ZERO_FILL;
    count_ = 0;
    capacity_ = 0;
    blockSize_ = blockSize;
    data_ = nullptr;
    hook_ = nullptr;
    compare_ = nullptr;
  }

  bool ReadOnly() const { return (flags_ & GK_ARRAY_READ_ONLY) != 0; }

  // count + 1, growing the storage when needed. When the storage cannot grow,
  // nothing is added: a refusal leaves the array as it was, a failure has reset it.
  bool GrowByOne() {
    if (count_ + 1 > capacity_ && !Resize(count_ + 1)) return false;
    ++count_;
    return true;
  }

  void ZeroSlots(int32_t first, int32_t n) {
    if (n > 0) std::memset(static_cast<void*>(&data_[first]), 0, sizeof(T) * static_cast<size_t>(n));
  }

  void Take(GKArray& other) {
    flags_ = other.flags_;
    count_ = other.count_;
    capacity_ = other.capacity_;
    blockSize_ = other.blockSize_;
    data_ = other.data_;
    hook_ = other.hook_;
    compare_ = other.compare_;
    other.Init(other.blockSize_);
  }

  uint32_t flags_;
  int32_t count_;
  int32_t capacity_;
  int32_t blockSize_;
  T* data_;
  ElementHook hook_;
  CompareFunc compare_;
};
