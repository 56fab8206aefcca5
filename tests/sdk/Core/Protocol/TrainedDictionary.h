#pragma once

#include <zdict.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/values/Value.h"

namespace zt::test {

// A zstd dictionary trained here from texts that resemble request bodies, so that it carries a
// dictionary id of its own: frames made with another dictionary are refused, not misread.
inline zentari::platform::Bytes trainDictionary(unsigned variant)
{
    std::string samples;
    std::vector<size_t> sizes;
    for (unsigned i = 0; i < 600; ++i) {
        std::string sample = "{\"id\":\"group" + std::to_string(variant) + ".name-" + std::to_string(i % 17) +
                             "\",\"payload\":{\"id\":" + std::to_string(i * 7919 + variant) + ",\"data\":{\"path\":\"/v" +
                             std::to_string(variant) + "/" + std::to_string(i % 23) + "\"},\"hash\":\"h" +
                             std::to_string(i % 5) + "\"}}";
        samples += sample;
        sizes.push_back(sample.size());
    }
    zentari::platform::Bytes dictionary(2048);
    size_t size = ZDICT_trainFromBuffer(dictionary.data(), dictionary.size(), samples.data(), sizes.data(),
                                        static_cast<unsigned>(sizes.size()));
    dictionary.resize(ZDICT_isError(size) ? 0 : size);
    return dictionary;
}

inline void writeFile(const std::string& path, const zentari::platform::Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zt::test
