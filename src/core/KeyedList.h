// The ordered list with optional keys behind the condition and sort lists and every collection
// class of the table gateways: positions 1..Count, keys unique without regard to case.
#pragma once
#include "core/HemoraError.h"

#include <QString>
#include <memory>
#include <vector>

namespace hemora {

template <class T>
class KeyedList {
public:
    using Ptr = std::shared_ptr<T>;

    // Appends the item; a non-empty key must not be held yet (457), the list is then unchanged.
    Ptr add(Ptr item, const QString& key)
    {
        if (!key.isEmpty() && find(key) >= 0)
            throw HemoraError(err::KeyAlreadyAssociated);
        items_.push_back({key, item});
        return item;
    }
    // By position (1..Count) or by key; anything else raises 5.
    Ptr item(int position) const { return items_.at(checked(position)).item; }
    Ptr item(const QString& key) const { return items_.at(checked(key)).item; }
    void remove(int position) { items_.erase(items_.begin() + checked(position)); }
    void remove(const QString& key) { items_.erase(items_.begin() + checked(key)); }
    int count() const { return static_cast<int>(items_.size()); }
    void reserve(int n) { if (n > 0) items_.reserve(static_cast<size_t>(n)); }
    void clear() { items_.clear(); }

    struct Entry { QString key; Ptr item; };
    class const_iterator {
    public:
        explicit const_iterator(typename std::vector<Entry>::const_iterator it) : it_(it) {}
        const T& operator*() const { return *it_->item; }
        const T* operator->() const { return it_->item.get(); }
        const_iterator& operator++() { ++it_; return *this; }
        bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }
    private:
        typename std::vector<Entry>::const_iterator it_;
    };
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    int find(const QString& key) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (!items_[i].key.isEmpty() && items_[i].key.compare(key, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    }
    [[noreturn]] static void invalid()
    {
        throw HemoraError(err::InvalidProcedureCall);
    }
    size_t checked(int position) const
    {
        if (position < 1 || position > count()) invalid();
        return static_cast<size_t>(position - 1);
    }
    size_t checked(const QString& key) const
    {
        const int i = key.isEmpty() ? -1 : find(key);
        if (i < 0) invalid();
        return static_cast<size_t>(i);
    }

    std::vector<Entry> items_;
};

// The system's collection interface over a keyed list, shared by the condition and sort lists and
// the gateways' record collections; each adds its own Add.
template <class T>
class KeyedCollection {
public:
    std::shared_ptr<T> Item(int position) const { return list_.item(position); }
    std::shared_ptr<T> Item(const QString& key) const { return list_.item(key); }
    int Count() const { return list_.count(); }
    void Remove(int position) { list_.remove(position); }
    void Remove(const QString& key) { list_.remove(key); }
    void RemoveAll() { list_.clear(); }
    // Room for n items in all, so a list filled in one go grows once.
    void Reserve(int n) { list_.reserve(n); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

protected:
    KeyedList<T> list_;
};

}  // namespace hemora
