// Ranges of tags are bounds, not tags.
bool IsExifTag(std::uint32_t tag)
{
    return tag >= 0x9000 && tag <= 0x92FF;
}
