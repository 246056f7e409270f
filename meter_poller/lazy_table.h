// A fixed-size table that takes memory only once something is written to it.
//
// The poller sizes its tables for the protocol's maxima (100 meters per
// line, 32 alarm and 32 event definitions per meter), while a site uses a
// few meters with few definitions: reserving every table at start would hold
// megabytes that are never used. Reading an entry of a table never written
// gives a default entry; writing one (or iterating the table for writing)
// reserves the whole table.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace gw::meter {

template <typename T, size_t N>
class LazyTable {
  public:
    LazyTable() = default;
    LazyTable(const LazyTable& other)
        : items_(other.items_ ? std::make_unique<std::array<T, N>>(*other.items_) : nullptr) {}
    LazyTable& operator=(const LazyTable& other) {
        if (this != &other) {
            items_ = other.items_ ? std::make_unique<std::array<T, N>>(*other.items_) : nullptr;
        }
        return *this;
    }
    LazyTable(LazyTable&&) noexcept = default;
    LazyTable& operator=(LazyTable&&) noexcept = default;

    T& operator[](size_t i) { return Items()[i]; }
    const T& operator[](size_t i) const { return items_ ? (*items_)[i] : Defaults()[i]; }

    T* begin() { return Items().data(); }
    T* end() { return Items().data() + N; }
    const T* begin() const { return items_ ? items_->data() : Defaults().data(); }
    const T* end() const { return begin() + N; }

    static constexpr size_t size() { return N; }
    // True once an entry has been written.
    bool Reserved() const { return items_ != nullptr; }

  private:
    std::array<T, N>& Items() {
        if (!items_) {
            items_ = std::make_unique<std::array<T, N>>();
        }
        return *items_;
    }
    static const std::array<T, N>& Defaults() {
        static const std::array<T, N> defaults{};
        return defaults;
    }

    std::unique_ptr<std::array<T, N>> items_;
};

}  // namespace gw::meter
