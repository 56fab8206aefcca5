#include "Core/Protocol/MessageCodec/ZTCompressionType.h"

std::string NSStringFromCompressionType(ZTCompressionType type)
{
    switch (type) {
    case ZTCompressionTypeZSTD:
        return "zstd";
    case ZTCompressionTypeLZ4:
        return "lz4";
    default:
        return "none";
    }
}
