#include "maundy/strings.h"

#include "platform/messages.h"

const char* MaundyString(int id) {
  switch (id) {
    case IDS_MEMORY_TOO_SMALL: return "Insufficient instrument memory to load the file.";
    case IDS_DELETE_FAILED: return "Deleting file from the instrument failed.\nPlease check the connection and power.";
    case IDS_WRITE_FAILED: return "Writing file to the instrument failed.\nPlease check the connection and power.";
    case IDS_READ_FAILED: return "Reading file from the instrument failed.\nPlease check the connection and power.";
    case IDS_PORT_READ_FAILED: return "Reading from the COM port failed.\nPlease check the connection and power.";
    case IDS_OUT_OF_MEMORY: return "The instrument has run out of memery.";
    case IDS_PCODE_TOO_LONG:
      return "Your pcode file has exceeded the size limit.\nOnly part of the pcode file has been uploaded.";
    case IDS_PCODE_TOO_MANY:
      return "The pcode number has exceeded the limit.\nOnly part of the pcode file has been uploaded.";
    default: return "";
  }
}

void MaundyMessage(int id) {
  platform::ShowMessage(MaundyString(id), platform::MessageButtons::Ok, platform::MessageIcon::Information);
}
