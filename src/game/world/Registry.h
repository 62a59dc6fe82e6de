// The entity registry: handles for the player, items, NPCs and monsters, and their components.
// Entities are never destroyed and handles are never reused, so a handle stays valid for the
// game. A small registry of our own, with the three operations the game needs (create, emplace,
// get); a game owns one. A copy holds copies of every component (a kept state of the game).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace world {

enum class Entity : std::uint32_t {};

// The absence of an entity. Compares equal to no handle that `Registry::create` issues.
inline constexpr Entity NO_ENTITY = static_cast<Entity>(0xFFFFFFFFu);

class Registry {
   public:
    Registry() = default;
    Registry(const Registry& other) : nextId_(other.nextId_) {
        for (const auto& [type, pool] : other.pools_) pools_.emplace(type, pool->clone());
    }
    Registry& operator=(const Registry&) = delete;
    Registry(Registry&&) = default;
    Registry& operator=(Registry&&) = default;

    Entity create() { return static_cast<Entity>(nextId_++); }

    // Attaches a component built from `args` (value-initialised without arguments) and returns
    // it. An entity carries each component type at most once; attaching twice is a programming
    // error.
    template <typename Component, typename... Args>
    Component& emplace(Entity e, Args&&... args) {
        auto& pool = poolFor<Component>();
        auto [it, inserted] = pool.try_emplace(e);
        if (!inserted) fail("emplace", e, typeid(Component).name(), "already has");
        if constexpr (sizeof...(Args) == 0) {
            it->second = std::make_unique<Component>();
        } else {
            it->second = std::make_unique<Component>(std::forward<Args>(args)...);
        }
        return *it->second;
    }

    // The entity's component of that type. Asking for a component the entity lacks is a
    // programming error: the program stops with a message naming the entity and the type.
    template <typename Component>
    Component& get(Entity e) {
        auto& pool = poolFor<Component>();
        auto it = pool.find(e);
        if (it == pool.end()) fail("get", e, typeid(Component).name(), "has no");
        return *it->second;
    }

    template <typename Component>
    const Component& get(Entity e) const {
        const auto slot = pools_.find(std::type_index(typeid(Component)));
        if (slot != pools_.end()) {
            const auto& pool = static_cast<const PoolOf<Component>&>(*slot->second).items;
            if (auto it = pool.find(e); it != pool.end()) return *it->second;
        }
        fail("get", e, typeid(Component).name(), "has no");
    }

    template <typename Component>
    bool all_of(Entity e) {
        auto& pool = poolFor<Component>();
        return pool.count(e) != 0;
    }

    std::uint32_t size() const { return nextId_; }

   private:
    // Components live behind unique_ptr so references handed out stay valid when a pool grows.
    template <typename Component>
    using Pool = std::unordered_map<Entity, std::unique_ptr<Component>>;

    // The pools of every component type, each able to copy itself with its components.
    struct PoolBase {
        virtual ~PoolBase() = default;
        virtual std::unique_ptr<PoolBase> clone() const = 0;
    };
    template <typename Component>
    struct PoolOf final : PoolBase {
        Pool<Component> items;
        std::unique_ptr<PoolBase> clone() const override {
            auto copy = std::make_unique<PoolOf>();
            for (const auto& [e, component] : items)
                copy->items.emplace(e, std::make_unique<Component>(*component));
            return copy;
        }
    };

    template <typename Component>
    Pool<Component>& poolFor() {
        auto& slot = pools_[std::type_index(typeid(Component))];
        if (!slot) slot = std::make_unique<PoolOf<Component>>();
        return static_cast<PoolOf<Component>&>(*slot).items;
    }

    [[noreturn]] static void fail(const char* op, Entity e, const char* type, const char* what) {
        std::fprintf(stderr, "Registry::%s: entity %u %s component %s\n", op, static_cast<unsigned>(e), what,
                     type);
        std::abort();
    }

    std::uint32_t nextId_ = 0;
    std::unordered_map<std::type_index, std::unique_ptr<PoolBase>> pools_;
};

}  // namespace world
