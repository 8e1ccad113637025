// What the session view's message, permission, question and tool components take from the page
// around them, so that none of them needs the server client or the router.
import { defineContext } from '../shell/define_context'
import type { DirectoryStore } from '../client/types'

export type PermissionResponse = 'once' | 'always' | 'reject'

export interface DataProps {
  data: DirectoryStore
  directory: string
  onPermissionRespond: (input: { sessionID: string; permissionID: string; response: PermissionResponse }) => unknown
  onQuestionReply: (input: { requestID: string; answers: string[][] }) => unknown
  onQuestionReject: (input: { requestID: string }) => unknown
  onNavigateToSession: (sessionID: string) => unknown
}

export interface DataValue {
  readonly store: DirectoryStore
  readonly directory: string
  respondToPermission: DataProps['onPermissionRespond']
  replyToQuestion: DataProps['onQuestionReply']
  rejectQuestion: DataProps['onQuestionReject']
  navigateToSession: DataProps['onNavigateToSession']
}

const DataContext = defineContext({
  name: 'Data',
  // Getters, so that a new store, directory or callback shows without building the value again.
  init: (props: DataProps): DataValue => ({
    get store() {
      return props.data
    },
    get directory() {
      return props.directory
    },
    respondToPermission: (input) => props.onPermissionRespond(input),
    replyToQuestion: (input) => props.onQuestionReply(input),
    rejectQuestion: (input) => props.onQuestionReject(input),
    navigateToSession: (sessionID) => props.onNavigateToSession(sessionID),
  }),
})

export const DataProvider = DataContext.provider
export const useData = DataContext.use
