/*
 * Defines the one instruction buffer that the step code shares, zeroed at start.
 */
#include "instruction.h"

char DictBuffer[DICT_BUFFER_SIZE] = {};
