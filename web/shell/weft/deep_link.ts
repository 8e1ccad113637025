import { listen, type UnlistenFn } from './event'
import { pluginInvoke } from './invoke'

export const NEW_URL_EVENT = 'deep-link://new-url'

// The zelvo:// links the app was started with, or null.
export const getCurrent = (): Promise<string[] | null> => pluginInvoke('deep-link', 'get_current')

export const onOpenUrl = (handler: (urls: string[]) => void): Promise<UnlistenFn> =>
  listen<string[]>(NEW_URL_EVENT, (e) => handler(e.payload))
