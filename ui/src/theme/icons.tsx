// The shell's icons, from the lucide set under the names the shell uses.
export {
  CircleAlert as AlertIcon,
  ArrowDown as ArrowDownIcon,
  ArrowUp as ArrowUpIcon,
  ChevronDown as ChevronDownIcon,
  ChevronLeft as ChevronLeftIcon,
  ChevronRight as ChevronRightIcon,
  ChevronUp as ChevronUpIcon,
  Download as DownloadIcon,
  List as ListIcon,
  FileText as DocumentIcon,
  FolderOpen as FolderOpenIcon,
  Search as SearchIcon,
  Upload as UploadIcon,
  X as CloseIcon,
} from "lucide-react";
