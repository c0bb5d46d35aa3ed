// A maker's own directory numbers its tags its own way.
bool DecodeCanonMakerNote(MakerNoteEntry& entry)
{
    switch (entry.tag) {
    case 0x0001:
        return true;
    }
    return entry.tag == 0x0096;
}
