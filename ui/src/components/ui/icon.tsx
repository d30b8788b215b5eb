import {
  IconArchive,
  IconArrowLeft,
  IconBriefcase2,
  IconCalendarEvent,
  IconCheck,
  IconChevronDown,
  IconChevronLeft,
  IconChevronRight,
  IconCirclePlus,
  IconClock,
  IconCoins,
  IconCopy,
  IconDatabaseExport,
  IconDeviceFloppy,
  IconDotsVertical,
  IconFileDescription,
  IconFolder,
  IconGavel,
  IconHome,
  IconLoader2,
  IconLock,
  IconMenu2,
  IconPlus,
  IconPrinter,
  IconReceipt2,
  IconSearch,
  IconSettings,
  IconShieldLock,
  IconSquareCheck,
  IconUsers,
  IconX,
  type Icon as TablerIcon,
} from "@tabler/icons-react";
import { cn } from "@/lib/cn";

const ICONS = {
  home: IconHome,
  clients: IconUsers,
  poa: IconBriefcase2,
  cases: IconGavel,
  calendar: IconCalendarEvent,
  tasks: IconSquareCheck,
  documents: IconFileDescription,
  finances: IconCoins,
  backup: IconDatabaseExport,
  settings: IconSettings,
  lock: IconLock,
  search: IconSearch,
  menu: IconMenu2,
  close: IconX,
  plus: IconPlus,
  "circle-plus": IconCirclePlus,
  clock: IconClock,
  check: IconCheck,
  archive: IconArchive,
  receipt: IconReceipt2,
  folder: IconFolder,
  more: IconDotsVertical,
  "chevron-down": IconChevronDown,
  "chevron-left": IconChevronLeft,
  "chevron-right": IconChevronRight,
  "arrow-left": IconArrowLeft,
  shield: IconShieldLock,
  copy: IconCopy,
  printer: IconPrinter,
  save: IconDeviceFloppy,
  loader: IconLoader2,
} satisfies Record<string, TablerIcon>;

export type IconName = keyof typeof ICONS;

export interface IconProps {
  name: IconName | (string & {});
  size?: number;
  className?: string;
  /** Flip in right-to-left layout (chevrons that serve as calendar arrows). */
  mirrored?: boolean;
}

export function Icon({ name, size = 20, className, mirrored = false }: IconProps) {
  const Drawn = (ICONS as Record<string, TablerIcon>)[name] ?? ICONS.poa;
  return <Drawn size={size} stroke={1.75} aria-hidden="true" className={cn(mirrored && "rtl:-scale-x-100", className)} />;
}
