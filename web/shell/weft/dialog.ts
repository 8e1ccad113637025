import { pluginInvoke } from './invoke'

export interface DialogFilter {
  name: string
  extensions: string[]
}

export interface OpenDialogOptions {
  title?: string
  defaultPath?: string
  directory?: boolean
  multiple?: boolean
  filters?: DialogFilter[]
}

export interface SaveDialogOptions {
  title?: string
  defaultPath?: string
  filters?: DialogFilter[]
}

export type MessageKind = 'info' | 'warning' | 'error'

export interface MessageOptions {
  title?: string
  kind?: MessageKind
  okLabel?: string
}

export interface AskOptions {
  title?: string
  kind?: MessageKind
  okLabel?: string
  cancelLabel?: string
}

// null when the user cancels; a list when `multiple` is set.
export const open = (options: OpenDialogOptions = {}): Promise<string | string[] | null> => pluginInvoke('dialog', 'open', { options })

export const save = (options: SaveDialogOptions = {}): Promise<string | null> => pluginInvoke('dialog', 'save', { options })

export const message = (text: string, options: MessageOptions = {}): Promise<void> =>
  pluginInvoke('dialog', 'message', { message: text, ...options })

export const ask = (text: string, options: AskOptions = {}): Promise<boolean> =>
  pluginInvoke('dialog', 'ask', { message: text, ...options })

export const confirm = (text: string, options: AskOptions = {}): Promise<boolean> =>
  pluginInvoke('dialog', 'confirm', { message: text, ...options })
