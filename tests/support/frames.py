"""An independent reading and writing of the SDK's WebSocket frames, for tests.

A frame is five MessagePack values one after the other, with no enclosing array:
message type (positive fixint), metadata (array), compression type (positive fixint),
uncompressed body length (unsigned integer) and the body (bin), compressed with
0 none, 1 LZ4 block (no frame header, no checksum) or 2 zstd with the shared dictionary.

Built only on python3-msgpack, python3-lz4 and python3-zstandard, never on the SDK.

Command line (for the C++ tests): every command prints one JSON document.
  frames.py decode FRAME_FILE [--dictionary DICT]
      {"type", "metadata", "compression", "length", "body", "trailing"}
  frames.py encode LAYOUT_FILE OUT_FILE [--dictionary DICT]
      LAYOUT_FILE holds JSON {"type", "metadata", "compression", "body", ["length"]};
      prints {"written": n}
JSON cannot tell bin from str, so bytes are written as {"$bin": "<hex>"} both ways.
"""

import argparse
import json
import sys

import lz4.block
import msgpack
import zstandard

NONE, LZ4, ZSTD = 0, 1, 2
TYPE_REQUEST, TYPE_SYSTEM_REQUEST, TYPE_RESPONSE, TYPE_SYSTEM_RESPONSE, TYPE_BATCH = 20, 21, 30, 31, 50


class MalformedFrame(Exception):
    pass


# --- bodies -----------------------------------------------------------------------------------

def pack(value):
    return msgpack.packb(value, use_bin_type=True)


def request_body(name, number, data=None, hash_text=""):
    """The body the service sends: the request name and its payload map."""
    return pack({"id": name, "payload": {"id": number, "data": data if data is not None else {}, "hash": hash_text}})


def batch_body(events):
    """0x91, then an array of the events, each a map of exactly "payload", "timestamp", "id" in that order.

    events: (message id, timestamp in ms, payload map) triples."""
    packer = msgpack.Packer(use_bin_type=True)
    out = bytearray(b"\x91")
    out += packer.pack_array_header(len(events))
    for message_id, timestamp, payload in events:
        out += packer.pack_map_header(3)
        out += packer.pack("payload") + packer.pack(payload)
        out += packer.pack("timestamp") + packer.pack(timestamp)
        out += packer.pack("id") + packer.pack(message_id)
    return bytes(out)


def response_body(request_number, data=None, error=None):
    """The response envelope: "success" an unsigned 1 or 0, "error", "requestId", and "data" only on success."""
    body = {"success": 1 if data is not None else 0, "error": error, "requestId": request_number}
    if data is not None:
        body["data"] = data
    return pack(body)


# --- compression ------------------------------------------------------------------------------

def compress(body, compression, dictionary=None):
    if compression == LZ4:
        return lz4.block.compress(body, store_size=False)
    if compression == ZSTD:
        compressor = zstandard.ZstdCompressor(level=3, dict_data=zstandard.ZstdCompressionDict(dictionary),
                                              write_content_size=True)
        return compressor.compress(body)
    return body


def decompress(data, compression, length, dictionary=None):
    if compression == LZ4:
        return lz4.block.decompress(data, uncompressed_size=length)
    if compression == ZSTD:
        decompressor = zstandard.ZstdDecompressor(dict_data=zstandard.ZstdCompressionDict(dictionary))
        return decompressor.decompress(data)
    return data


# --- frames -----------------------------------------------------------------------------------

def encode_frame(message_type, metadata, body, compression=NONE, dictionary=None, length=None):
    """The frame of a body (bytes); length overrides the declared uncompressed length."""
    packed = compress(body, compression, dictionary)
    out = bytearray()
    out += pack(message_type) + pack(metadata) + pack(compression)
    out += pack(len(body) if length is None else length)
    out += pack(bytes(packed))
    return bytes(out)


def _positive_fixint(frame, offset, what):
    if offset >= len(frame) or frame[offset] > 0x7F:
        raise MalformedFrame(f"{what} is not a positive fixint")


def decode_frame(frame, dictionary=None):
    """The five values of a frame, the body decompressed and decoded; checks every value's form."""
    unpacker = msgpack.Unpacker(raw=False, strict_map_key=False)
    unpacker.feed(frame)
    values = []
    offsets = [0]
    try:
        for _ in range(5):
            values.append(unpacker.unpack())
            offsets.append(unpacker.tell())
    except msgpack.OutOfData:
        raise MalformedFrame("fewer than five values")
    message_type, metadata, compression, length, body = values
    _positive_fixint(frame, offsets[0], "message type")
    _positive_fixint(frame, offsets[2], "compression type")
    if not isinstance(metadata, list):
        raise MalformedFrame("metadata is not an array")
    if not isinstance(length, int) or isinstance(length, bool) or length < 0:
        raise MalformedFrame("length is not an unsigned integer")
    if not isinstance(body, bytes):
        raise MalformedFrame("body is not bin")
    plain = decompress(body, compression, length, dictionary)
    if len(plain) != length:
        raise MalformedFrame(f"declared length {length}, body has {len(plain)}")
    return {
        "type": message_type,
        "metadata": metadata,
        "compression": compression,
        "length": length,
        "body": msgpack.unpackb(plain, raw=False, strict_map_key=False) if plain else None,
        "trailing": len(frame) - offsets[5],
    }


# --- JSON bridge ------------------------------------------------------------------------------

def to_json(value):
    if isinstance(value, bytes):
        return {"$bin": value.hex()}
    if isinstance(value, list):
        return [to_json(v) for v in value]
    if isinstance(value, dict):
        return {str(k): to_json(v) for k, v in value.items()}
    return value


def from_json(value):
    if isinstance(value, dict):
        if set(value) == {"$bin"}:
            return bytes.fromhex(value["$bin"])
        return {k: from_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return [from_json(v) for v in value]
    return value


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    decode = commands.add_parser("decode")
    decode.add_argument("frame")
    decode.add_argument("--dictionary")
    encode = commands.add_parser("encode")
    encode.add_argument("layout")
    encode.add_argument("out")
    encode.add_argument("--dictionary")
    args = parser.parse_args(argv)
    dictionary = _read(args.dictionary) if args.dictionary else None

    if args.command == "decode":
        try:
            result = to_json(decode_frame(_read(args.frame), dictionary))
        except (MalformedFrame, ValueError, lz4.block.LZ4BlockError, zstandard.ZstdError) as error:
            result = {"error": str(error)}
    else:
        layout = json.loads(_read(args.layout))
        frame = encode_frame(layout["type"], layout["metadata"], pack(from_json(layout["body"])),
                             layout.get("compression", NONE), dictionary, layout.get("length"))
        with open(args.out, "wb") as f:
            f.write(frame)
        result = {"written": len(frame)}
    json.dump(result, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
