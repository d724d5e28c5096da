#pragma once
// All instrument-file parsers.
#include <qbparsers/are_parser.h>
#include <qbparsers/elements.h>
#include <qbparsers/lbl_parser.h>
#include <qbparsers/parser.h>
#include <qbparsers/pco_parser.h>
#include <qbparsers/pts_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/uds_parser.h>
#include <qbparsers/xyz_parser.h>
