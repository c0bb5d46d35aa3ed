#include "base/../base/Text.h"
