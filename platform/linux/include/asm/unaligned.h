/* Little-endian values at any byte address, as the card's records and the ioctl buffers hold
 * them: byte by byte, whatever the host's own order and alignment rules. */
#ifndef _LSIM_ASM_UNALIGNED_H
#define _LSIM_ASM_UNALIGNED_H

#include <linux/types.h>

static inline u16 get_unaligned_le16(const void* p) {
    const u8* b = (const u8*)p;

    return (u16)(b[0] | b[1] << 8);
}

static inline u32 get_unaligned_le32(const void* p) {
    const u8* b = (const u8*)p;

    return get_unaligned_le16(b) | (u32)get_unaligned_le16(b + 2) << 16;
}

static inline void put_unaligned_le16(u16 val, void* p) {
    u8* b = (u8*)p;

    b[0] = (u8)val;
    b[1] = (u8)(val >> 8);
}

static inline void put_unaligned_le32(u32 val, void* p) {
    u8* b = (u8*)p;

    put_unaligned_le16((u16)val, b);
    put_unaligned_le16((u16)(val >> 16), b + 2);
}

#endif
