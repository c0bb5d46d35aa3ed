#include "metadata/ExifInfo.h"

// Readers of the blocks a picture embeds: XMP, IPTC, Photoshop image resources
// and ICC profiles. Their decoders come with their own sources; until one is
// there, its entry here keeps what the save path needs (the raw XMP packet)
// and otherwise passes the block over, and its dump section stays empty.
// Whoever adds a decoder replaces its entry here.

bool CExifInfo::LoadXmp(std::span<const std::byte> packet)
{
    m_pXmpPacket =
        QByteArray(reinterpret_cast<const char*>(packet.data()), qsizetype(packet.size()));
    return true;
}

void CExifInfo::ParseIptc(std::span<const std::byte>) {}

void CExifInfo::WalkImageResources(std::span<const std::byte>) {}

void CExifInfo::DecodeIccProfile(std::span<const std::byte>) {}

bool CExifInfo::DumpIptc(QStringList&, QStringList&)
{
    return false;
}

bool CExifInfo::DumpXmp(QStringList&, QStringList&)
{
    return false;
}
