// Chained hash map of 37 buckets that never rehashes; sized for a handful of source ids.
// Each bucket is an Array of Pair in insertion order. Values that are pointers are not owned.
#pragma once

#include <kvr/Array.h>
#include <kvr/HashFunction.h>
#include <kvr/Pair.h>

#include <new>
#include <utility>

namespace KVR {

template <typename Key, typename Value, typename Hash = HashFunction<Key>> class HashMap {
public:
    using Entry = Pair<Key, Value>;
    using Bucket = Array<Entry>;
    static constexpr size_t BucketCount = 37;

    // Designates entry number position of bucket number bucket; the end is {map, 37, 0}.
    template <typename MapPointer, typename EntryReference> class BasicIterator {
    public:
        BasicIterator(MapPointer map, size_t bucket, size_t position)
            : m_map(map)
            , m_bucket(bucket)
            , m_position(position)
        {
        }
        template <typename OtherMap, typename OtherEntry>
        BasicIterator(const BasicIterator<OtherMap, OtherEntry>& other)
            : m_map(other.getMap())
            , m_bucket(other.getBucket())
            , m_position(other.getPosition())
        {
        }

        EntryReference operator*() const { return m_map->m_buckets[m_bucket][m_position]; }
        auto operator->() const { return &**this; }
        const Key& getKey() const { return (**this).first; }
        auto& getValue() const { return (**this).second; }

        // Moves to the next entry: the rest of this bucket, then the next non-empty bucket.
        BasicIterator& operator++()
        {
            if (!m_map || m_bucket >= BucketCount)
                return *this;
            ++m_position;
            if (m_position >= m_map->m_buckets[m_bucket].getSize()) {
                m_position = 0;
                m_bucket = m_map->nextUsedBucket(m_bucket + 1);
            }
            return *this;
        }

        template <typename OtherMap, typename OtherEntry>
        bool operator==(const BasicIterator<OtherMap, OtherEntry>& other) const
        {
            return static_cast<const HashMap*>(m_map) == static_cast<const HashMap*>(other.getMap())
                && m_bucket == other.getBucket() && m_position == other.getPosition();
        }
        template <typename OtherMap, typename OtherEntry>
        bool operator!=(const BasicIterator<OtherMap, OtherEntry>& other) const
        {
            return !(*this == other);
        }

        MapPointer getMap() const { return m_map; }
        size_t getBucket() const { return m_bucket; }
        size_t getPosition() const { return m_position; }

    private:
        MapPointer m_map;
        size_t m_bucket;
        size_t m_position;
    };

    using Iterator = BasicIterator<HashMap*, Entry&>;
    using ConstIterator = BasicIterator<const HashMap*, const Entry&>;

    // The answer of lookups that find nothing and of an insert whose key is present.
    static inline const Iterator InvalidIterator { nullptr, 0, 0 };

    // allocator: source of the bucket storage and of every bucket; kept by pointer.
    // When the bucket storage cannot be allocated the map stays empty and refuses insertions.
    explicit HashMap(MemoryAllocator* allocator)
        : m_allocator(allocator)
    {
        void* block = allocator ? allocator->Allocate(sizeof(Bucket) * BucketCount, 8) : nullptr;
        if (!block)
            return;
        m_buckets = static_cast<Bucket*>(block);
        for (size_t i = 0; i < BucketCount; ++i)
            new (m_buckets + i) Bucket(allocator);
    }
    ~HashMap()
    {
        if (!m_buckets)
            return;
        for (size_t i = 0; i < BucketCount; ++i)
            m_buckets[i].~Bucket();
        m_allocator->Free(m_buckets);
        m_buckets = nullptr;
        m_size = 0;
    }

    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // Adds the pair when key is absent and returns its iterator; a present key keeps its value
    // and the answer is InvalidIterator (also when storage runs out).
    Iterator insert(const Key& key, const Value& value)
    {
        if (!m_buckets || find(key) != InvalidIterator)
            return InvalidIterator;
        const size_t bucket = bucketOf(key);
        if (!m_buckets[bucket].add(Entry { key, value }))
            return InvalidIterator;
        ++m_size;
        return Iterator(this, bucket, m_buckets[bucket].getSize() - 1);
    }

    // Replaces the value of a present key, otherwise inserts.
    Iterator update(const Key& key, const Value& value)
    {
        Iterator it = find(key);
        if (it == InvalidIterator)
            return insert(key, value);
        it->second = value;
        return it;
    }

    Iterator find(const Key& key)
    {
        size_t bucket = 0;
        size_t position = 0;
        return locate(key, bucket, position) ? Iterator(this, bucket, position) : InvalidIterator;
    }
    ConstIterator find(const Key& key) const
    {
        size_t bucket = 0;
        size_t position = 0;
        return locate(key, bucket, position) ? ConstIterator(this, bucket, position)
                                             : ConstIterator(InvalidIterator);
    }

    Iterator begin() { return Iterator(this, nextUsedBucket(0), 0); }
    Iterator end() { return Iterator(this, BucketCount, 0); }
    ConstIterator begin() const { return ConstIterator(this, nextUsedBucket(0), 0); }
    ConstIterator end() const { return ConstIterator(this, BucketCount, 0); }

    // Empties every bucket; the storage stays allocated for later insertions.
    void clear()
    {
        if (m_buckets) {
            for (size_t i = 0; i < BucketCount; ++i)
                m_buckets[i].clear();
        }
        m_size = 0;
    }

    // Trades bucket storage, sizes and allocators with other.
    void swap(HashMap& other)
    {
        std::swap(m_allocator, other.m_allocator);
        std::swap(m_buckets, other.m_buckets);
        std::swap(m_size, other.m_size);
    }

    size_t getSize() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    static constexpr size_t getBucketCount() { return BucketCount; }

private:
    size_t bucketOf(const Key& key) const { return m_hasher(key) % BucketCount; }

    bool locate(const Key& key, size_t& bucket, size_t& position) const
    {
        if (m_size == 0 || !m_buckets)
            return false;
        bucket = bucketOf(key);
        const Bucket& entries = m_buckets[bucket];
        for (position = 0; position < entries.getSize(); ++position) {
            if (entries[position].first == key)
                return true;
        }
        return false;
    }

    size_t nextUsedBucket(size_t from) const
    {
        if (!m_buckets)
            return BucketCount;
        while (from < BucketCount && m_buckets[from].isEmpty())
            ++from;
        return from;
    }

    MemoryAllocator* m_allocator;
    Hash m_hasher;
    Bucket* m_buckets = nullptr;
    size_t m_size = 0;
};

} // namespace KVR
