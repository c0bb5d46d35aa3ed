#include "metadata/IptcText.h"

// The IPTC record reader is not in yet: no picture has a record to read, so
// this answers false until that reader replaces it.
bool GetIptcHeadlineCaption(const CExifInfo&, QString&, QString&)
{
    return false;
}
