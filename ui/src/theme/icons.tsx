// The shell's icons, from the lucide set under the names the shell uses.
export {
  CircleAlert as AlertIcon,
  ChevronDown as ChevronDownIcon,
  ChevronUp as ChevronUpIcon,
  FileText as DocumentIcon,
  FolderOpen as FolderOpenIcon,
  Search as SearchIcon,
  Upload as UploadIcon,
  X as CloseIcon,
} from "lucide-react";
