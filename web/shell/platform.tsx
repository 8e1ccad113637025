import type { JSX } from 'solid-js'
import { defineContext } from './define_context'
import type { StorageAdapter } from './desktop_storage'
import type { SecretProtector } from './protected_storage'
import { LinkOpenerProvider } from './ui/kit/link_opener'

export interface PickerOptions {
  multiple?: boolean
  title?: string
}

export interface SavePickerOptions {
  title?: string
  defaultPath?: string
}

export interface UpdateCheckResult {
  updateAvailable: boolean
  version?: string
  /** Present when the check itself failed, so a check the user asked for can say so. */
  error?: string
}

/** The page's platform object. Optional members are checked before use. */
export interface Platform {
  platform: string
  version?: string
  openDirectoryPickerDialog?(options?: PickerOptions): Promise<string | string[] | null>
  openFilePickerDialog?(options?: PickerOptions): Promise<string | string[] | null>
  saveFilePickerDialog?(options?: SavePickerOptions): Promise<string | null>
  /** Returns at once; the promise settles with the outcome for a caller that waits. */
  openLink(url: string): Promise<void>
  storage?(name?: string): StorageAdapter
  /** Protection of secrets at rest by the host; absent where the platform has none. */
  secrets?: SecretProtector
  checkUpdate?(): Promise<UpdateCheckResult>
  update?(): Promise<void>
  restart?(): Promise<void>
  notify(title: string, description?: string, href?: string): Promise<void>
  fetch?: typeof fetch
}

const PlatformContext = defineContext({
  name: 'Platform',
  init: (props: { value: Platform }) => props.value,
})

/** Also hands the platform's `openLink` to the kit, whose link buttons know nothing of the desktop. */
export function PlatformProvider(props: { value: Platform; children?: JSX.Element }): JSX.Element {
  return (
    <PlatformContext.provider value={props.value}>
      <LinkOpenerProvider value={(url) => void props.value.openLink(url)}>{props.children}</LinkOpenerProvider>
    </PlatformContext.provider>
  )
}

export const usePlatform = PlatformContext.use
