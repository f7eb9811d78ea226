#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zv::Grelm2
{
/** Read-only tables shared by every instance in the process. The first user of a table (or of a
    key, for tables built from one) builds it, while any other first user waits for that one build;
    later users share it, and it is freed when the last user lets go. Users fetch their tables where
    they are constructed, so no table is ever built on the audio thread. Table (key) builds a keyed
    table; Key needs ==. */
template <typename Table>
class SharedTable
{
public:
    SharedTable() = delete;

    static std::shared_ptr<const Table> get()
    {
        return find (0, [] { return new Table(); });
    }

    template <typename Key>
    static std::shared_ptr<const Table> get (const Key& key)
    {
        return find (key, [&key] { return new Table (key); });
    }

private:
    template <typename Key>
    struct Registry
    {
        std::mutex mutex;
        std::vector<std::pair<Key, std::weak_ptr<const Table>>> tables;

        static Registry& instance()
        {
            static Registry registry;
            return registry;
        }
    };

    template <typename Key, typename Build>
    static std::shared_ptr<const Table> find (const Key& key, Build&& build)
    {
        auto& registry = Registry<Key>::instance();
        const std::lock_guard<std::mutex> lock (registry.mutex);

        for (auto& [tableKey, table] : registry.tables)
            if (tableKey == key)
                if (auto existing = table.lock())
                    return existing;

        // Not make_shared: the table's memory must go with the last user, not with the last weak_ptr.
        std::shared_ptr<const Table> created (build());

        for (auto& entry : registry.tables)
        {
            if (entry.second.expired())
            {
                entry = { key, created };
                return created;
            }
        }

        registry.tables.emplace_back (key, created);
        return created;
    }
};
} // namespace zv::Grelm2
