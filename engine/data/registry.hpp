#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/data/codec.hpp"

namespace engine {

using Json = nlohmann::json;

struct FieldInfo {
    std::string name;
    std::function<Json(const Component&)> save;
    std::function<void(Component&, const Json&, const RefResolver&)> load;
    std::function<void(Component&, const RefRemap&)>
        remap;           // null when the field holds no reference
    bool dumped = true;  // shown in the headless dump (bulky data such as clips is not)

    // Every write of a field from data (scene files, template overrides, the runner's `set`)
    // counts here: code that remembers what it last found in components can tell when data may
    // have changed it behind the game's back.
    static std::uint64_t writes() { return writes_; }
    static void CountWrite() { ++writes_; }

  private:
    static inline std::uint64_t writes_ = 0;
};

struct OperationInfo {
    std::string name;
    std::size_t arity = 0;
    // `self` is null for a class-wide operation.
    std::function<Json(Component* self, const std::vector<Json>& args, const RefResolver&)> call;
};

struct StaticFieldInfo {
    std::string name;
    std::function<Json()> save;
};

// A registered component type: how to make one, copy one, and reach its fields and operations by
// name. The scene loader, the template copier, the headless dump and the runner's `call` and `set`
// all use this one description.
struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<StaticFieldInfo> statics;
    // Checks after loading that the data holds what the component relies on; throws FieldError.
    std::function<void(const Component&)> validate;
    std::uint32_t hooks = 0;
    std::uint32_t classId = 0;  // ComponentClassOf the type

    const FieldInfo* field(std::string_view fieldName) const;
    const OperationInfo* operation(std::string_view operationName, std::size_t arity) const;
    bool hasOperation(std::string_view operationName) const;
};

// Thrown by a field's load or a type's validation; the loader adds the file and the object.
class FieldError : public std::runtime_error {
  public:
    FieldError(std::string field, const std::string& message)
        : std::runtime_error(message), field_(std::move(field)) {}
    const std::string& field() const { return field_; }

  private:
    std::string field_;
};

class Registry {
  public:
    static Registry& Global();

    ComponentType& Add(ComponentType type);
    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

    std::unique_ptr<Component> Create(const ComponentType& type) const;
    std::unique_ptr<Component> Clone(const Component& original) const;

  private:
    std::vector<std::unique_ptr<ComponentType>> types_;
    std::map<std::string, ComponentType*, std::less<>> byName_;
    std::map<std::type_index, ComponentType*> byType_;
};

// Calls a registered parameterless operation by name (delayed invokes, animation events).
bool InvokeOperation(Component& component, std::string_view operation);

// Builds the registration of one component type next to its code:
//
//   void RegisterTimer(Registry& r) {
//       TypeBuilder<Timer>(r, "Timer").Field("minutes", &Timer::minutes).Op("AddTime",
//       &Timer::AddTime);
//   }
template <class T>
class TypeBuilder {
  public:
    TypeBuilder(Registry& registry, std::string name) {
        ComponentType type;
        type.name = std::move(name);
        type.type = typeid(T);
        type.create = [] { return std::unique_ptr<Component>(new T()); };
        type.clone = [](const Component& c) {
            return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
        };
        type.hooks = HookMaskOf<T>();
        type.classId = ComponentClassOf<T>();
        type_ = &registry.Add(std::move(type));
    }

    // Scene data that the dump leaves out (it never changes and would drown the rest).
    template <class M, class B>
    TypeBuilder& DataField(const char* name, M B::*member) {
        Field(name, member);
        type_->fields.back().dumped = false;
        return *this;
    }

    template <class M, class B>
    TypeBuilder& Field(const char* name, M B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        FieldInfo info;
        info.name = name;
        info.save = [member](const Component& c) {
            return Codec<M>::Save(static_cast<const T&>(c).*member);
        };
        info.load = [member, n = std::string(name)](Component& c, const Json& j,
                                                    const RefResolver& refs) {
            FieldInfo::CountWrite();
            try {
                Codec<M>::Load(j, refs, static_cast<T&>(c).*member);
            } catch (const CodecError& e) {
                throw FieldError(n, e.what());
            }
        };
        if constexpr (Codec<M>::kHoldsReferences) {
            info.remap = [member](Component& c, const RefRemap& remap) {
                Codec<M>::Remap(static_cast<T&>(c).*member, remap);
            };
        }
        type_->fields.push_back(std::move(info));
        return *this;
    }

    // The component's `enabled` switch, shown and set like a field.
    TypeBuilder& EnabledField() {
        FieldInfo info;
        info.name = "enabled";
        info.save = [](const Component& c) { return Json(c.enabled); };
        info.load = [](Component& c, const Json& j, const RefResolver& refs) {
            FieldInfo::CountWrite();
            try {
                Codec<bool>::Load(j, refs, c.enabled);
            } catch (const CodecError& e) {
                throw FieldError("enabled", e.what());
            }
        };
        type_->fields.push_back(std::move(info));
        return *this;
    }

    template <class V>
    TypeBuilder& Static(const char* name, V* variable) {
        type_->statics.push_back({name, [variable] { return Codec<V>::Save(*variable); }});
        return *this;
    }

    template <class R, class B, class... Args>
    TypeBuilder& Op(const char* name, R (B::*fn)(Args...)) {
        return MemberOp<R, B, Args...>(name, fn);
    }

    template <class R, class B, class... Args>
    TypeBuilder& Op(const char* name, R (B::*fn)(Args...) const) {
        return MemberOp<R, B, Args...>(name, fn);
    }

    template <class R, class... Args>
    TypeBuilder& StaticOp(const char* name, R (*fn)(Args...)) {
        OperationInfo info;
        info.name = name;
        info.arity = sizeof...(Args);
        info.call = [fn](Component*, const std::vector<Json>& args, const RefResolver& refs) {
            return CallWith<R, Args...>([&](Args... a) -> R { return fn(a...); }, args, refs);
        };
        type_->operations.push_back(std::move(info));
        return *this;
    }

    TypeBuilder& Validate(std::function<void(const T&)> check) {
        type_->validate = [check = std::move(check)](const Component& c) {
            check(static_cast<const T&>(c));
        };
        return *this;
    }

  private:
    // An operation on the component itself; `fn` is a pointer to a member of T or of a base.
    template <class R, class B, class... Args, class Fn>
    TypeBuilder& MemberOp(const char* name, Fn fn) {
        static_assert(std::is_base_of_v<B, T>);
        OperationInfo info;
        info.name = name;
        info.arity = sizeof...(Args);
        info.call = [fn](Component* self, const std::vector<Json>& args, const RefResolver& refs) {
            if (!self) throw CodecError("this operation needs an object");
            return CallWith<R, Args...>(
                [&](Args... a) -> R { return (static_cast<T*>(self)->*fn)(a...); }, args, refs);
        };
        type_->operations.push_back(std::move(info));
        return *this;
    }

    template <class R, class... Args, class F, std::size_t... I>
    static Json CallIndexed(F&& f, const std::vector<Json>& args, const RefResolver& refs,
                            std::index_sequence<I...>) {
        std::tuple<std::decay_t<Args>...> values;
        (Codec<std::decay_t<Args>>::Load(args[I], refs, std::get<I>(values)), ...);
        if constexpr (std::is_void_v<R>) {
            f(std::get<I>(values)...);
            return Json();
        } else {
            return Codec<std::decay_t<R>>::Save(f(std::get<I>(values)...));
        }
    }

    template <class R, class... Args, class F>
    static Json CallWith(F&& f, const std::vector<Json>& args, const RefResolver& refs) {
        return CallIndexed<R, Args...>(std::forward<F>(f), args, refs,
                                       std::index_sequence_for<Args...>{});
    }

    ComponentType* type_;
};

}  // namespace engine
