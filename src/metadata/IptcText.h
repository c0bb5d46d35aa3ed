#pragma once

#include <QString>

class CExifInfo;

// The IPTC headline and caption/abstract of a picture's IPTC record; false
// when the picture has none.
bool GetIptcHeadlineCaption(const CExifInfo& info, QString& headline, QString& caption);
