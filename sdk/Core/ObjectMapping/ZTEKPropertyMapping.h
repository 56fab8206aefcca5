#pragma once

#include <functional>
#include <string>

#include "Core/ObjectMapping/ZTPropertyKind.h"
#include "Core/ObjectMapping/ZTSerializable.h"
#include "Core/MessagePack/ZTWireScalar.h"
#include "platform/values/Value.h"

// One attribute: where it goes on the wire (a key path, dotted for nested maps), how it is read
// from and assigned to the object, and optional blocks that convert its value on the way.
class ZTEKPropertyMapping {
public:
    // (wire key path, wire value) -> property value; used when reading.
    using ValueBlock = std::function<zentari::platform::Value(const std::string& keyPath, const zentari::platform::Value& value)>;
    // (property value) -> wire value; used when writing, also for a nil value.
    using ReverseBlock = std::function<zentari::platform::Value(const zentari::platform::Value& value)>;
    // Reads the property of an object of the mapping's class; never fails.
    using Getter = std::function<zentari::platform::Value(const ZTSerializable& object)>;
    // Assigns a (non-converted) value to the property; false when the value's kind does not fit.
    using Setter = std::function<bool(ZTSerializable& object, const zentari::platform::Value& value)>;
    // Reads a property whose value is already in its wire form, without copying it.
    using WireGetter = std::function<ZTWireScalar(const ZTSerializable& object)>;

    // Empty key paths, both flags on, no accessors.
    ZTEKPropertyMapping() = default;
    static ZTEKPropertyMapping mappingWithKeyPath(std::string keyPath, std::string property, Getter getter = nullptr,
                                                  Setter setter = nullptr, ZTPropertyKind kind = ZTPropertyKind::Object);

    // The attribute is written (object -> wire).
    bool canMapReverse() const { return canMapReverse_; }
    void setCanMapReverse(bool on) { canMapReverse_ = on; }
    // The attribute is read (wire -> object).
    bool canMapValue() const { return canMapValue_; }
    void setCanMapValue(bool on) { canMapValue_ = on; }
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath);
    // The key path names a key inside nested maps.
    bool isDotted() const { return dotted_; }
    // The property's name on the object, for logs.
    const std::string& property() const { return property_; }
    void setProperty(std::string property) { property_ = std::move(property); }
    const ValueBlock& valueBlock() const { return valueBlock_; }
    void setValueBlock(ValueBlock block) { valueBlock_ = std::move(block); }
    const ReverseBlock& reverseBlock() const { return reverseBlock_; }
    void setReverseBlock(ReverseBlock block) { reverseBlock_ = std::move(block); }

    // The property's value on the object (absent without a getter).
    zentari::platform::Value value(const ZTSerializable& object) const { return getter_ ? getter_(object) : zentari::platform::Value(); }
    // A property without a setter (a computed one) assigns nothing.
    bool isAssignable() const { return bool(setter_); }
    bool assign(ZTSerializable& object, const zentari::platform::Value& value) const { return setter_ && setter_(object, value); }
    ZTPropertyKind kind() const { return kind_; }

    // The value in its wire form, the same as the safe form of value(); only for a property that
    // has one and no reverse block.
    bool hasWireValue() const { return wireGetter_ && !reverseBlock_; }
    ZTWireScalar wireValue(const ZTSerializable& object) const { return wireGetter_(object); }
    void setWireGetter(WireGetter getter) { wireGetter_ = std::move(getter); }

private:
    bool canMapReverse_ = true;
    bool canMapValue_ = true;
    std::string keyPath_;
    bool dotted_ = false;
    std::string property_;
    ValueBlock valueBlock_;
    ReverseBlock reverseBlock_;
    Getter getter_;
    Setter setter_;
    WireGetter wireGetter_;
    ZTPropertyKind kind_ = ZTPropertyKind::Object;
};
