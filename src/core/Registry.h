// The entity registry: handles for the player, items, NPCs and monsters, and their components.
// Entities are never destroyed and handles are never reused, so a handle stays valid for the run.
#pragma once

#include <any>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <typeindex>
#include <vector>

namespace entt {

enum class entity : std::uint32_t {};

// The absence of an entity. Compares equal to no handle that `registry::create` issues.
inline constexpr entity null = static_cast<entity>(0xFFFFFFFFu);

class registry {
public:
    entity create() {
        return static_cast<entity>(nextId_++);
    }

    // Attaches a component built from `args` (value-initialised without arguments) and returns
    // it. An entity carries each component type at most once; attaching twice is a programming
    // error.
    template <typename Component, typename... Args>
    Component& emplace(entity e, Args&&... args) {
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
    Component& get(entity e) {
        auto& pool = poolFor<Component>();
        auto it = pool.find(e);
        if (it == pool.end()) fail("get", e, typeid(Component).name(), "has no");
        return *it->second;
    }

    template <typename Component>
    bool all_of(entity e) {
        auto& pool = poolFor<Component>();
        return pool.count(e) != 0;
    }

    std::uint32_t size() const { return nextId_; }

private:
    // Components live behind unique_ptr so references handed out stay valid when a pool grows.
    template <typename Component>
    using Pool = std::unordered_map<entity, std::unique_ptr<Component>>;

    template <typename Component>
    Pool<Component>& poolFor() {
        auto& slot = pools_[std::type_index(typeid(Component))];
        if (!slot.has_value()) slot = std::make_shared<Pool<Component>>();
        return *std::any_cast<std::shared_ptr<Pool<Component>>&>(slot);
    }

    [[noreturn]] static void fail(const char* op, entity e, const char* type, const char* what) {
        std::fprintf(stderr, "registry::%s: entity %u %s component %s\n", op,
                     static_cast<unsigned>(e), what, type);
        std::abort();
    }

    std::uint32_t nextId_ = 0;
    std::unordered_map<std::type_index, std::any> pools_;
};

}  // namespace entt
