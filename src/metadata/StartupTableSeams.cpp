#include "metadata/TagDictionaries.h"

// Start-up builders whose tables belong to other parts of the program (the
// maker-note lens tables). Until a table is built, its builder here does
// nothing and lookups in that table find nothing. Whoever adds a real builder
// deletes its empty one here.

void InitNikonLensTable() {}
void InitCanonLensTable() {}
void InitMinoltaLensTable() {}
