#pragma once
// What a message-based instrument is made of: the commands it answers, its
// properties, its error queue, what it sends unasked and its binary blocks.
// Filled from the instrument file; the message model runs it.

#include <cstdint>
#include <string>
#include <vector>

struct DialogueDefinition {
    std::string query;        // as the file gives it; matched without case and surrounding blanks
    bool answers = false;     // false: a command that replies nothing
    std::string reply;        // without the read termination
    uint64_t delayUs = 0;     // the reply appears this long after the command
    bool reset = false;       // puts every property back to its default, empties the error queue
    bool requestsService = false;
    uint64_t serviceRequestAfterUs = 0;
};

enum class PropertyType { Float, Int, Text, Choice };

struct PropertyDefinition {
    std::string name;
    PropertyType type = PropertyType::Float;
    std::string defaultValue;  // in the form `get` replies with
    bool hasMin = false;
    bool hasMax = false;
    double min = 0;
    double max = 0;
    std::vector<std::string> choices;
    std::string get;         // the query that replies with the value; empty: none
    std::string setBefore;   // the setter around its one "{}"; both empty: no setter
    std::string setAfter;
    bool settable = false;
};

struct ErrorQueueDefinition {
    bool present = false;
    std::string query = "SYST:ERR?";
    std::string none = "0,\"No error\"";
    std::string command = "-100,\"Command error\"";
    std::string range = "-222,\"Data out of range\"";
    size_t queueLength = 10;
};

struct BlockDefinition {
    std::string query;
    int width = 8;  // bits of each value: 8, 16 or 32
    bool bigEndian = true;
    std::vector<int64_t> data;
};

// Where the instrument is, from its resource name, as its attributes report it.
struct MessageAddress {
    uint16_t primary = 0;         // GPIB
    uint16_t secondary = 0xFFFF;  // GPIB; 0xFFFF (VI_NO_SEC_ADDR): none
    std::string host;             // TCPIP
    std::string device;           // TCPIP INSTR: "inst0"
    uint16_t port = 0;            // TCPIP SOCKET
};

struct MessageDefinition {
    MessageAddress address;
    std::string readTermination = "\n";   // ends each reply
    std::string writeTermination = "\n";  // ends each command (END ends one too)
    std::vector<DialogueDefinition> dialogues;
    std::vector<PropertyDefinition> properties;
    ErrorQueueDefinition errors;
    std::vector<std::string> reads;  // replies to a read that finds nothing else; the last repeats
    std::vector<BlockDefinition> blocks;
};
