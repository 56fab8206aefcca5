#include "tests/support/FrameReader.h"

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/Protocol/MessageCodec/ZTDataCompressor.h"

namespace zt::test {

const zentari::platform::Array& ReadFrame::events() const
{
    static const zentari::platform::Array none;
    const zentari::platform::Array* events = body.at(0).array();
    return events ? *events : none;
}

ReadFrame readFrame(const zentari::platform::Bytes& frame)
{
    ZTMessagePackReader reader(frame);
    ReadFrame read;
    read.type = reader.readObject();
    zentari::platform::Value metadata = reader.readObject();
    if (metadata.array())
        read.metadata = *metadata.array();
    read.compression = reader.readObject();
    read.length = reader.readObject();
    zentari::platform::Value compressed = reader.readObject();
    if (!compressed.data() || !read.compression.int64() || !read.length.uint64())
        return read;
    static const auto compressors = ZTDataCompressor::compressor();
    auto body = compressors->decompressData(*compressed.data(), static_cast<ZTCompressionType>(*read.compression.int64()),
                                            *read.length.uint64());
    if (body)
        read.body = ZTMessagePackReader(std::move(*body)).readObject();
    return read;
}

}  // namespace zt::test
