#pragma once

// What the mapper needs to know of a property's declared type: scalars keep their value when the
// wire has none, URL and date properties take text and convert it.
enum class ZTPropertyKind { Scalar, Object, Url, Date };
