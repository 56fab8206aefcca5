#include "Monitors/FileSystem/FSDriver/ZTFileSystemItem.h"

ZTFileSystemItem::ZTFileSystemItem(const zentari::platform::Url& url) : name_(url.lastPathComponent()), path_(url.path()) {}

ZTEKObjectMapping ZTFileSystemItem::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("directory", &Self::isDirectory_);
        mapping.map("name", &Self::name_);
        mapping.map("path", &Self::path_);
        mapping.map("created-date", &Self::createdDate_);
        mapping.map("modified-date", &Self::modifiedDate_);
        mapping.map("size", &Self::size_);
        mapping.map("permissions", &Self::permissions_);
    });
}
