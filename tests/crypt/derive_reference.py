#!/usr/bin/env python3
"""Reference values for the key derivation tests (key_derivation_test.cpp).

With preserve_input true the derivation is a plain iterated SHA-1, computed
here with hashlib. With preserve_input false the hash computes its message
schedule inside the 64-byte blocks it is given, so every block taken straight
from the password buffer is left holding the last sixteen schedule words;
the buffer is hashed again next round in its changed form. hashlib cannot
show that, so this script carries its own small SHA-1 that models it, checked
against hashlib first.

Run: python3 derive_reference.py   (prints the C++ table rows)
     python3 derive_reference.py --one PASSWORD_HEX SALT_HEX|- 1|0
       (one derivation of a UTF-8 password given in hex; prints key and IV in hex)
"""
import hashlib
import struct
import sys

MASK = 0xFFFFFFFF


def rol(x, n):
    return ((x << n) | (x >> (32 - n))) & MASK


class ModelSha1:
    def __init__(self):
        self.state = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0]
        self.count = 0  # bytes so far
        self.buffer = bytearray(64)

    def copy(self):
        other = ModelSha1()
        other.state = list(self.state)
        other.count = self.count
        other.buffer = bytearray(self.buffer)
        return other

    def _compress(self, block, offset, write_back):
        w = list(struct.unpack_from('>16I', block, offset))
        a, b, c, d, e = self.state
        for t in range(80):
            if t >= 16:
                w[t % 16] = rol(w[(t + 13) % 16] ^ w[(t + 8) % 16] ^ w[(t + 2) % 16] ^ w[t % 16], 1)
            if t < 20:
                f, k = (b & c) | (~b & d), 0x5A827999
            elif t < 40:
                f, k = b ^ c ^ d, 0x6ED9EBA1
            elif t < 60:
                f, k = (b & c) | (b & d) | (c & d), 0x8F1BBCDC
            else:
                f, k = b ^ c ^ d, 0xCA62C1D6
            a, b, c, d, e = (rol(a, 5) + (f & MASK) + e + k + w[t % 16]) & MASK, a, rol(b, 30), c, d
        self.state = [(s + v) & MASK for s, v in zip(self.state, (a, b, c, d, e))]
        if write_back:
            struct.pack_into('<16I', block, offset, *w)

    def update(self, data, preserve):
        """`data` is a bytearray that is changed in place when not preserve."""
        j = self.count % 64
        self.count += len(data)
        i = 0
        if j + len(data) >= 64:
            i = 64 - j
            self.buffer[j:64] = data[0:i]
            self._compress(self.buffer, 0, not preserve)
            while i + 64 <= len(data):
                self._compress(data, i, not preserve)
                i += 64
            j = 0
        self.buffer[j:j + len(data) - i] = data[i:]

    def final(self, preserve):
        bits = struct.pack('>Q', (self.count * 8) & 0xFFFFFFFFFFFFFFFF)
        self.update(bytearray(b'\x80'), preserve)
        while self.count % 64 != 56:
            self.update(bytearray(b'\x00'), preserve)
        self.update(bytearray(bits), preserve)
        return list(self.state)


def self_check():
    for length in (0, 1, 55, 56, 63, 64, 65, 127, 128, 200, 1000):
        message = bytes((i * 7 + 3) & 0xFF for i in range(length))
        model = ModelSha1()
        model.update(bytearray(message[:length // 3]), True)
        model.update(bytearray(message[length // 3:]), True)
        words = model.final(True)
        if struct.pack('>5I', *words) != hashlib.sha1(message).digest():
            sys.exit('model SHA-1 differs from hashlib at length %d' % length)


def password_bytes(password, salt):
    units = password.encode('utf-16-le')[:2 * 127]
    return units + (salt or b'')


def derive_preserved(password, salt):
    data = password_bytes(password, salt)
    h = hashlib.sha1()
    iv = bytearray(16)
    for i in range(0x40000):
        h.update(data)
        h.update(bytes((i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF)))
        if i % 0x4000 == 0:
            iv[i // 0x4000] = h.copy().digest()[19]
    digest = h.digest()
    key = b''.join(digest[4 * w:4 * w + 4][::-1] for w in range(4))
    return bytes(key), bytes(iv)


def derive_written_back(password, salt):
    data = bytearray(password_bytes(password, salt))
    h = ModelSha1()
    iv = bytearray(16)
    for i in range(0x40000):
        h.update(data, False)
        h.update(bytearray((i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF)), False)
        if i % 0x4000 == 0:
            iv[i // 0x4000] = h.copy().final(False)[4] & 0xFF
    words = h.final(False)
    key = b''.join(struct.pack('<I', words[w]) for w in range(4))
    return bytes(key), bytes(iv)


SALT = bytes((0x5A, 0x17, 0x00, 0xC3, 0x88, 0x01, 0xFE, 0x42))

# (password, salt or None, preserve_input); ASCII only so that the ANSI code
# page of the test system does not matter.
CASES = [
    ('password', None, True),
    ('password', SALT, True),
    ('password', SALT, False),
    ('abcdefghijklmnopqrstuvwxyz012', SALT, True),    # 29 characters: 66 bytes
    ('abcdefghijklmnopqrstuvwxyz012', SALT, False),
    ('The quick brown fox jumps over the lazy dog, twice over!', SALT, True),  # 56: 120 bytes
    ('The quick brown fox jumps over the lazy dog, twice over!', SALT, False),
    ('Z' * 100, None, False),  # 200 bytes, several blocks straight from the buffer
    ('0123456789' * 12 + 'ABCDEFG', None, True),   # 127 characters
    ('0123456789' * 12 + 'ABCDEFG', None, False),
]


def hex_bytes(data):
    return '"' + data.hex() + '"'


def main():
    if len(sys.argv) == 5 and sys.argv[1] == '--one':
        password = bytes.fromhex(sys.argv[2]).decode('utf-8')
        salt = None if sys.argv[3] == '-' else bytes.fromhex(sys.argv[3])
        derive = derive_preserved if sys.argv[4] == '1' else derive_written_back
        key, iv = derive(password, salt)
        print(key.hex(), iv.hex())
        return
    self_check()
    for password, salt, preserve in CASES:
        if preserve:
            key, iv = derive_preserved(password, salt)
        else:
            key, iv = derive_written_back(password, salt)
        salt_text = hex_bytes(salt) if salt else 'nullptr'
        print('    {"%s", %s, %s, %s, %s},' % (password, salt_text, 'true' if preserve else 'false',
                                               hex_bytes(key), hex_bytes(iv)))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
