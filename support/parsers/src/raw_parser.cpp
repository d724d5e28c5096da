/*
 * Adds no behaviour: the constructor and destructor are both defaulted.
 */
#include <qbparsers/raw_parser.h>

CQBRawParser::CQBRawParser() = default;
CQBRawParser::~CQBRawParser() = default;
