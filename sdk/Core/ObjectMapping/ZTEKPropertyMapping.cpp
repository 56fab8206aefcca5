#include "Core/ObjectMapping/ZTEKPropertyMapping.h"

ZTEKPropertyMapping ZTEKPropertyMapping::mappingWithKeyPath(std::string keyPath, std::string property, Getter getter,
                                                            Setter setter, ZTPropertyKind kind)
{
    ZTEKPropertyMapping mapping;
    mapping.setKeyPath(std::move(keyPath));
    mapping.property_ = std::move(property);
    mapping.getter_ = std::move(getter);
    mapping.setter_ = std::move(setter);
    mapping.kind_ = kind;
    return mapping;
}

void ZTEKPropertyMapping::setKeyPath(std::string keyPath)
{
    keyPath_ = std::move(keyPath);
    dotted_ = keyPath_.find('.') != std::string::npos;
}
