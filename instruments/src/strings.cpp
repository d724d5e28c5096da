/*
 * Keeps the user-visible texts and the selection lists, each under an id, and hands them out as
 * text, as a message box or as a vector of entries. MaundyString is the one lookup; MaundyMessage
 * and MaundyList both go through it. Lists are single strings in which every entry ends with ";",
 * and the settings pages store positions in them, so reordering a list changes what a stored
 * setting means.
 */
#include "maundy/strings.h"

#include <string_view>

#include "platform/messages.h"

const char* MaundyString(int id) {
  switch (id) {
    // Each entry is a name, "|" and a flag; flag 1 makes the settings sheet add its directory
    // page. The name is also part of the profile section, so a renamed model reads a different
    // section.
    case IDS_MODEL_LIST:
      return "Velmora A10|0;Velmora A20|0;Velmora A30|0;Velmora A40|0;Velmora A30(old)|1;Card Reader|0;Tessary "
             "B20|0;Tessary B25|0;Tessary B30|1;";
    case IDS_MEMORY_TOO_SMALL: return "Insufficient instrument memory to load the file.";
    case IDS_DELETE_FAILED: return "Deleting file from the instrument failed.\nPlease check the connection and power.";
    case IDS_WRITE_FAILED: return "Writing file to the instrument failed.\nPlease check the connection and power.";
    case IDS_READ_FAILED: return "Reading file from the instrument failed.\nPlease check the connection and power.";
    case IDS_FILE_LIST_FAILED: return "Unable to get the instrument file list.\nPlease check the connection and power.";
    case IDS_CLOSE_PORT_FAILED: return "Close port failed.";
    case IDS_OPEN_PORT_FAILED: return "Open port failed.";
    case IDS_OPEN_INSTRUMENT: return "Open Instrument";
    case IDS_PORT_READ_FAILED: return "Reading from the COM port failed.\nPlease check the connection and power.";
    case IDS_OUT_OF_MEMORY: return "The instrument has run out of memery.";
    case IDS_PCODE_TOO_LONG:
      return "Your pcode file has exceeded the size limit.\nOnly part of the pcode file has been uploaded.";
    case IDS_PCODE_TOO_MANY:
      return "The pcode number has exceeded the limit.\nOnly part of the pcode file has been uploaded.";
    case IDS_CONNECT_FAILED:
      return "Communication with the instrument failed.\nPlease check the connection and power.\n\nYou may also need "
             "to set the communication\nparameters and EOT char expected by the\ninstrument by using functions 78 "
             "and 79.";
    case IDS_PORT_LIST: return "COM1;COM2;COM3;COM4;";
    case IDS_BAUD_LIST: return "300;600;1200;2400;4800;9600;19200;38400;";
    // CCommSettings::OnOK writes only the first letter, so the first letters must differ.
    case IDS_PARITY_LIST: return "None;Odd;Even;";
    case IDS_SHORT_NAMES: return "VKRA10;VKRA20;VKRA30;VKRA40;VKRA30(old);CardReader;KSYB20;KSYB25;KSYB30;";
    case IDS_NO_DIRECTORY:
      return "This instrument does not support directory listing. Please enter the file names you wish to access.";
    default: return "";
  }
}

void MaundyMessage(int id) {
  platform::ShowMessage(MaundyString(id), platform::MessageButtons::Ok, platform::MessageIcon::Information);
}

std::vector<std::string> MaundyList(int id) {
  const std::string_view text = MaundyString(id);
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    const auto semi = text.find(';', pos);
    // Text after the last ";" is dropped: "None;Odd;Even;" gives three entries, without the final
    // ";" only two.
    if (semi == std::string_view::npos) break;
    out.emplace_back(text.substr(pos, semi - pos));
    pos = semi + 1;
  }
  return out;
}
