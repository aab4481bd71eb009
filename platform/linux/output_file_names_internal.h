// The name parsing of output_file_names, for its tests.
#pragma once

namespace tarvo {

// The descriptor a name such as /dev/fd/4 stands for, or NoDescriptor.
int DescriptorOfName(const char* name);

}  // namespace tarvo
