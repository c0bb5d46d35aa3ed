// Linked only into a command that takes Exempi from its static archive
// (src/CMakeLists.txt). Exempi's C interface starts the toolkit through its
// file layer (xmp_init initializes the file handlers, and they the core), and
// the one object that holds that interface refers to the whole file layer.
// Without these definitions the link takes in every file handler of the
// archive (audio, video, PostScript, ...) and runs their static set-up at
// every start: two thirds of a millisecond, a twentieth of a dump run once per
// picture. Packets are parsed from memory only, so the file layer's start and
// end are the core's, and its other entries are never reached.

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void FileLayerLeftOut(const char* entry)
{
    std::fprintf(stderr, "the XMP toolkit's file handlers are not linked (%s)\n", entry);
    std::abort();
}

} // namespace

struct WXMP_Result;

extern "C" {

void WXMPMeta_Initialize_1(WXMP_Result* result);
void WXMPMeta_Terminate_1();

void WXMPFiles_Initialize_1(unsigned /*options*/, WXMP_Result* result)
{
    WXMPMeta_Initialize_1(result);
}

void WXMPFiles_Terminate_1()
{
    WXMPMeta_Terminate_1();
}

#define ORVANTA_FILE_LAYER_LEFT_OUT(entry)                                                         \
    [[noreturn]] void entry()                                                                      \
    {                                                                                              \
        FileLayerLeftOut(#entry);                                                                  \
    }

ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_Initialize_2)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_CTor_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_IncrementRefCount_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_DecrementRefCount_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_GetVersionInfo_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_GetFormatInfo_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_CheckFileFormat_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_CheckPackageFormat_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_GetFileModDate_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_GetAssociatedResources_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_IsMetadataWritable_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_OpenFile_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_CloseFile_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_GetFileInfo_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_GetXMP_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_PutXMP_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_CanPutXMP_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_SetAbortProc_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_SetDefaultProgressCallback_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_SetProgressCallback_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_SetDefaultErrorCallback_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_SetErrorCallback_1)
ORVANTA_FILE_LAYER_LEFT_OUT(WXMPFiles_ResetErrorCallbackLimit_1)

#undef ORVANTA_FILE_LAYER_LEFT_OUT

} // extern "C"
