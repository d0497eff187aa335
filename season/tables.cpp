#include "season/tables.h"
