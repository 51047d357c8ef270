// The last few entries a thread kept, the oldest given up first: for the texts every row of a unit
// of work passes again (a statement's local form, a grant's name, a trigger's names).
#pragma once
#include <array>
#include <cstddef>

namespace hemora {

template <class Entry, std::size_t N>
class RecentlyKept {
public:
    // The kept entry `same` accepts, or null.
    template <class Same>
    const Entry* find(Same&& same) const
    {
        for (const Entry& e : entries_)
            if (same(e)) return &e;
        return nullptr;
    }
    // The oldest entry's place, for the next one to keep.
    Entry& replaceOldest()
    {
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % N;
        return e;
    }

private:
    std::array<Entry, N> entries_{};
    std::size_t next_ = 0;
};

}  // namespace hemora
