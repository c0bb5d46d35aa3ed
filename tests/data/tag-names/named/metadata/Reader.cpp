// A reader that names its tags. Comments may spell them: case 0x0111:, and so
// may texts; a number that stands for "no tag" and switches over other
// things are no tags.
bool IsStrip(unsigned tag)
{
    if (tag == 0)
        return false;
    switch (tag) {
    case kTagStripOffsets: {
        switch (marker) {
        case 0xFFC0:
            return true;
        }
        return true;
    }
    default:
        break;
    }
    /* case 0x0117:
       tag == 0x0117 */
    const char* text = "tag == 0x0117; case 0x0117:";
    switch (type) {
    case 3:
        return text != nullptr;
    }
    return false;
}
