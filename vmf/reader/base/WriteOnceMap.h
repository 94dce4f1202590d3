// Write-once lookup table: appended to without ordering work, sorted lazily on first read.
// The first value written for a key is the one that stays.
#pragma once

#include "vmf/reader/base/Exceptions.h"
#include "vmf/reader/base/LibraryTypes.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

// Key of the per-sample description index table, ordered lexicographically.
struct SampleDescriptionKey {
    uint32_t initSegmentId = 0;
    uint32_t trackId = 0;
    uint32_t sampleIndex = 0;

    bool operator<(const SampleDescriptionKey& other) const
    {
        if (initSegmentId != other.initSegmentId) {
            return initSegmentId < other.initSegmentId;
        }
        if (trackId != other.trackId) {
            return trackId < other.trackId;
        }
        return sampleIndex < other.sampleIndex;
    }
};

// Not thread-safe, even for lookups: a lookup may sort the table.
template <class Key, class Value>
class WriteOnceMap {
public:
    using Entry = std::pair<Key, Value>;
    using Entries = VMF::Vector<Entry>;
    using iterator = typename Entries::iterator;

    static constexpr int32_t kSortBacklog = 10000;

    void insert(Entry&& entry)
    {
        if (mEntries.empty() || (!unsorted && mEntries.back().first < entry.first)) {
            mEntries.push_back(std::move(entry));
            return;
        }
        mEntries.push_back(std::move(entry));
        unsorted = true;
        int32_t countdown = sortCountdown;
        sortCountdown = countdown - 1;
        if (countdown <= 0) {
            sortAndDeduplicate();
        }
    }

    // As insert, but never sorts while appending: for a table filled in one go and read after,
    // which then sorts once.
    void append(Entry&& entry)
    {
        if (!mEntries.empty() && !(mEntries.back().first < entry.first)) {
            unsorted = true;
        }
        mEntries.push_back(std::move(entry));
    }

    iterator find(const Key& key)
    {
        iterator it = lowerBound(key);
        return (it != mEntries.end() && !(key < it->first)) ? it : mEntries.end();
    }

    Value& at(const Key& key)
    {
        iterator it = find(key);
        if (it == mEntries.end()) {
            throw LogicError("WriteOnceMap::at: tried to access non-existing element");
        }
        return it->second;
    }

    bool contains(const Key& key) { return find(key) != mEntries.end(); }

    // The existing value, or a default-constructed one entered for the key.
    Value& findOrInsert(const Key& key)
    {
        iterator it = find(key);
        if (it != mEntries.end()) {
            return it->second;
        }
        insert(Entry(key, Value()));
        return mEntries.back().second;
    }

    iterator begin()
    {
        sortIfNeeded();
        return mEntries.begin();
    }
    iterator end()
    {
        sortIfNeeded();
        return mEntries.end();
    }
    std::size_t size()
    {
        sortIfNeeded();
        return mEntries.size();
    }

    void reserve(std::size_t count) { mEntries.reserve(count); }
    // Entries as stored, without sorting.
    std::size_t storedCount() const { return mEntries.size(); }

    bool isUnsorted() const { return unsorted; }
    int32_t getSortCountdown() const { return sortCountdown; }

    // Stable sort by key, then keep only the first inserted entry of each key.
    void sortAndDeduplicate()
    {
        if (!mEntries.empty() && !insertionSort()) {
            sortByIndex();
        }
        // Entries are in stable key order now; equal keys keep the first inserted.
        auto kept = std::unique(mEntries.begin(), mEntries.end(),
            [](const Entry& a, const Entry& b) { return !(a.first < b.first) && !(b.first < a.first); });
        mEntries.erase(kept, mEntries.end());
        unsorted = false;
        sortCountdown = static_cast<int32_t>(std::min<std::size_t>(mEntries.size(), INT32_MAX - kSortBacklog))
            + kSortBacklog;
    }

private:
    void sortIfNeeded()
    {
        if (unsorted) {
            sortAndDeduplicate();
        }
    }

    // Stable insertion sort, for tables that are nearly in order (decode order against
    // presentation order differs by a few places). Gives up, leaving a permutation of the
    // entries, once it has moved more than a few entries per entry.
    bool insertionSort()
    {
        uint64_t budget = 8 * uint64_t(mEntries.size()) + 64;
        for (std::size_t i = 1; i < mEntries.size(); ++i) {
            if (!(mEntries[i].first < mEntries[i - 1].first)) {
                continue;
            }
            Entry moving = std::move(mEntries[i]);
            std::size_t j = i;
            while (j > 0 && moving.first < mEntries[j - 1].first) {
                mEntries[j] = std::move(mEntries[j - 1]);
                --j;
                if (budget-- == 0) {
                    mEntries[j] = std::move(moving);
                    return false;
                }
            }
            mEntries[j] = std::move(moving);
        }
        return true;
    }

    // Stable sort of any table: indices sorted with ties broken by position, so all memory
    // comes from the library allocator.
    void sortByIndex()
    {
        VMF::Vector<std::size_t> order(mEntries.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            if (mEntries[a].first < mEntries[b].first) {
                return true;
            }
            if (mEntries[b].first < mEntries[a].first) {
                return false;
            }
            return a < b;
        });
        Entries sorted;
        sorted.reserve(mEntries.size());
        for (std::size_t index : order) {
            sorted.push_back(std::move(mEntries[index]));
        }
        mEntries.swap(sorted);
    }

    iterator lowerBound(const Key& key)
    {
        sortIfNeeded();
        return std::lower_bound(mEntries.begin(), mEntries.end(), key,
            [](const Entry& entry, const Key& k) { return entry.first < k; });
    }

    Entries mEntries;
    bool unsorted = false;
    int32_t sortCountdown = kSortBacklog;
};
