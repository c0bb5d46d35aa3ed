constexpr std::uint16_t kTagStripOffsets = 0x0111;
inline bool IsStripOffsets(unsigned tag)
{
    return tag == 0x0111;
}
