#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Redirects the calls that the loaded ELF images make to imported functions by rewriting their GOT
// slots (R_X86_64_JUMP_SLOT and R_X86_64_GLOB_DAT relocations of undefined symbols). The code of an
// image is never touched and its own definitions are never rebound.
//
// Registered rebindings stay in a process-wide list and apply to every image loaded when they are
// registered; images loaded afterwards are rebound by rebind_symbols_for_new_images(), which does
// real work only when the loader's count of added objects has moved since the last pass.
//
// The library holding this code is never rebound, nor any image excluded with
// exclude_image_containing(). Nothing here logs.
namespace zentari::platform {

struct rebinding_record {
    // The symbol's name as the dynamic symbol table spells it ("sqlite3_exec").
    const char* name;
    void* replacement;
    // Receives the real definition the slot led to before; may be null. One value per record: when
    // images are bound to different definitions of one name, the last image rebound decides.
    void** previous;
    // Tokens separated by "|", each a "/" and the file name of an image never to rebind ("/GRDB").
    const char* excluded_images;
};

struct rebinding_batch {
    rebinding_record* records;
    size_t count;
    rebinding_batch* next;
};

// 0 when the batch was registered, -1 when no memory was available (nothing changed then). When
// another thread is applying the list at that moment, that thread applies the new batch too before
// it finishes, so a registration never waits for it.
int rebind_symbols(const rebinding_record* records, size_t count);

// Links a private copy of the records in front of the list at *head; 0, or -1 with the list unchanged.
int prepend_rebindings(rebinding_batch** head, const rebinding_record* records, size_t count);

// Applies the registered list again when images were loaded since the last pass. Never waits: when
// a pass is under way on another thread, that pass covers the new images.
void rebind_symbols_for_new_images();

// The image that holds this address is never rebound (the SDK's own library, for instance).
void exclude_image_containing(const void* address);

// The paths of the loaded images that import `name` and are not excluded from rebinding, the
// executable first: the images a rebinding of that name reaches.
std::vector<std::string> images_importing(const char* name);

}  // namespace zentari::platform
