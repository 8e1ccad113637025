import { pluginInvoke } from './invoke'

export const openUrl = (url: string): Promise<void> => pluginInvoke('opener', 'open_url', { url })

export const revealItemInDir = (path: string): Promise<void> => pluginInvoke('opener', 'reveal_item_in_dir', { path })
