// A reader that spells tags out as numbers.
bool IsStrip(unsigned tag)
{
    switch (tag) {
    case 0x0111:
        return true;
    case kTagCompression:
        return false;
    default:
        return false;
    }
}

bool IsIptc(const Entry& entry)
{
    return entry.tag == 33723;
}

bool IsIptcReversed(const Entry& entry)
{
    return 0x83BB != entry.tag;
}

// A name of its own for a tag that metadata/TiffTags.h names.
constexpr std::uint16_t kTagMpEntry = 0xB002;
