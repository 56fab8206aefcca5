#include "tests/support/FrameReader.h"

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/Protocol/MessageCodec/ZTDataCompressor.h"

namespace zt::test {

const platform::Array& ReadFrame::events() const
{
    static const platform::Array none;
    const platform::Array* events = body.at(0).array();
    return events ? *events : none;
}

ReadFrame readFrame(const platform::Bytes& frame)
{
    ZTMessagePackReader reader(frame);
    ReadFrame read;
    read.type = reader.readObject();
    platform::Value metadata = reader.readObject();
    if (metadata.array())
        read.metadata = *metadata.array();
    read.compression = reader.readObject();
    read.length = reader.readObject();
    platform::Value compressed = reader.readObject();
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
