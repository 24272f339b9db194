                        ZEVAN    $$$$$001.zvn                                   
                        ZEVAN    $$$$$002.zvn                                   
SAS $$$$$002.SAS                                                                
                        ZEVAN    $$$$$003.zvn                                   
SAS $$$$$003.SAS                                                                
                        ZEVAN    $$$$$004.zvn                                   
                        ZEVAN    $$$$$005.zvn                                   
SAS $$$$$005.SAS                                                                
                        ZEVAN    $$$$$006.zvn                                   
                        ZEVAN    $$$$$007.zvn                                   
$end                                                                            
